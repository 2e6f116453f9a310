// SPDX-License-Identifier: MIT
#pragma once

#include "rowbands.h"
#include "overlaytext.h"
#include "settings/settings.h"
#include "settings/settingsfile.h"

#include <QColor>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class FrameBuffer;
class QImage;
class QTimer;
class WaveField;

// The effect widget: renders the wave field into an off-screen image on
// every tick of its timer, on the GUI thread or in row bands on its own
// thread pool, and paints that image. A top-level one hands the image to
// the window system itself where it can (painting on screen), so that no
// backing store copies the frame once more.
class QtLumivane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultFps = Settings::DefaultFps;

    // The settings file's values, with overrides over them (the options of
    // saver and preview).
    explicit QtLumivane(const Settings::Overrides &overrides, QWidget *parent = nullptr);
    explicit QtLumivane(QWidget *parent = nullptr);
    ~QtLumivane() override;

    QColor color1() const { return _settings.color(0); }
    QColor color2() const { return _settings.color(1); }
    QColor color3() const { return _settings.color(2); }
    void setColor1(const QColor &_cColor);
    void setColor2(const QColor &_cColor);
    void setColor3(const QColor &_cColor);

    int fps() const { return _settings.fps(); }
    void setFps(const int &_iValue);
    int interval() const;
    // Returns whether the file was really written; on failure the old file
    // stays as it was and errorText (if given) says why. A file that existed
    // but could not be read when the widget was made is never written.
    // result (if given) tells the kinds of success and failure apart (see
    // Settings::SaveResult); where another program's change was replaced,
    // errorText says which.
    bool saveSettings(QString *errorText = nullptr, Settings::SaveResult *result = nullptr);
    // After Settings::SaveResult::FailedDamaged: the damaged file kept
    // beside the new one.
    bool replaceDamagedSettings(QString *errorText = nullptr);
    // Why the settings file could not be read when the widget was made;
    // empty when it could.
    QString settingsProblem() const { return _settings.readProblem(); }
    QString settingsFile() const { return _settingsFile.path(); }

    bool keyCommand(const int &_iKey);
    void setThreadMode(const int &_iMode);
    int threadMode() const { return _iThreadMode; }
    void setText(const bool &_bValue);
    bool text() const { return _bText; }
    // Whether the overlay shows the command keys: the saver window, which
    // passes them on, says so.
    void setKeysLegend(const bool &_bValue) { _bKeysLegend = _bValue; }
    bool keysLegend() const { return _bKeysLegend; }
    int frames() const { return _iFrames; }
    double renderTime() const { return _dRenderTime; }
    int idealThreads() const { return _iIdealThreads; }

    // While nothing of the widget can be seen it rests: its timer stands and
    // it renders nothing. Waking renders the next frame at once.
    bool resting() const { return _bResting; }
    void setResting(const bool &_bValue);

    const QImage *image() const { return _pImage; }
    const WaveField &waveField() const { return *_pWaveField; }
    QVector<QPair<int, int>> bands() const;

    // Row bands of one split: mode 1 halves the image (over the jobs there
    // are, at most two), mode 2 gives every job a band, mode 0 none.
    static QVector<QPair<int, int>> splitBands(const int &_iMode, const int &_iJobs, const int &_iHeight)
    {
        return RowBands::splitBands(_iMode, _iJobs, _iHeight);
    }

    // The process-wide frame counter: the frame time of the next tick.
    static int frameCounter();
    static void setFrameCounter(const int &_iValue);

    void renderRows(const int &_iTime, const int &_iFirst, const int &_iEnd) const;
    // The frame's bands and how they are started; tests hand it a pool
    // that refuses or loses jobs.
    RowBands &rowBands() { return *_pRowBands; }

signals:
    void drawEvent(QImage *_pImage);

protected:
    QPaintEngine *paintEngine() const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Showing starts watching whether the window can be seen; hiding rests.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    void renderFrame(const int &_iTime);

private slots:
    void slotTimer();

private:
    // A settings file that could not be read held the start for a moment
    // (it is tried again) and leaves the defaults on screen: said on
    // stderr once per process, since the saver and the preview have no
    // other way to tell why.
    void sayReadProblem() const;
    void prepareImageAccess();
    void drawOverlay();
    OverlayText::Statistics statistics() const;

    int _iIdealThreads;
    bool _bText = false;
    bool _bKeysLegend = false;
    double _dRenderTime = 0.0;
    int _iFrames = 0;
    int _iThreadMode = 2;
    std::unique_ptr<FrameBuffer> _pFrameBuffer;
    // The frame buffer's image.
    QImage *_pImage = nullptr;
    std::unique_ptr<WaveField> _pWaveField;
    QTimer *_pTimer = nullptr;
    RowBands *_pRowBands = nullptr;
    SettingsFile _settingsFile;
    // The colours and the rate shown, and what saving needs to know of the
    // file they were read from.
    Settings _settings;
    // Taken on the GUI thread before the jobs start, so that no job calls
    // the detaching QImage::scanLine; the jobs read it through _pRowBands,
    // which publishes it to them.
    struct Rows
    {
        uchar *pBits = nullptr;
        int iBytesPerLine = 0;
        int iHeight = 0;
    } _rows;
    bool _bResting = false;
    int _iVisibilityWatch = 0;
};
