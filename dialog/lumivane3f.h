// SPDX-License-Identifier: MIT
#pragma once

#include "platform/nativewindow.h"

#include <QDialog>
#include <QMargins>
#include <QMessageBox>
#include <QPair>
#include <QVector>

class QLabel;
class QScreen;
class QtLumivane;

// The settings dialog: a live preview under the credits, three colour
// buttons, the frame-rate slider, Cancel and OK. OK writes the settings file.
class Lumivane3F : public QDialog
{
    Q_OBJECT

public:
    explicit Lumivane3F(QWidget *parent = nullptr);
    ~Lumivane3F() override;

    QtLumivane *preview() const { return _pPreview; }

    // Gives the dialog the sizes its DPI asks for where they fit the room
    // (a screen's available geometry) with a window frame; where they do
    // not, shrinks the preview with its credits first, then the controls'
    // text, and narrows it down to what the controls need, so that every
    // control stays inside. The constructor fits the dialog to the screen
    // it opens on.
    void fitInto(const QRect &_room);
    // Centres the dialog over the frame of owner, a window of another
    // program (the system's screen saver settings), kept on its screen.
    // An owner that is minimised or off every screen gives a dialog centred
    // on the owner's monitor, or else on the primary screen.
    void placeOver(Platform::WindowHandle _hOwner);
    // Makes the dialog modal to owner, a window of another program: owner
    // takes no input until the dialog closes, however it closes.
    void blockOwner(Platform::WindowHandle _hOwner);

public slots:
    void done(int _iResult) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void slotColor1(const QColor &_cColor);
    void slotColor2(const QColor &_cColor);
    void slotColor3(const QColor &_cColor);
    void slotOk();
    void slotSlider(const int &_iValue);
    // Moved to another screen, maybe of another DPI: fitted again.
    void slotScreenChanged(QScreen *screen);

private:
    void buildCredits();
    // Shrinks the preview until the dialog is no larger than the room, or
    // the preview is as small as it gets; returns the dialog's height.
    int fitPreview(const QSize &_room);
    void setPreviewHeight(const int &_iHeight);
    // The layouts' margins and spacing: the style's, or narrow ones.
    void setCompact(bool _bCompact);
    void reserveFpsLabelWidth();
    QMargins frameAllowance() const;
    void showSaveFailure(const QString &_sReason);
    // Asks whether a damaged file may be replaced, its bytes kept beside it.
    void offerReplacement(const QString &_sReason);
    // A window-modal message box, deleted when closed.
    QMessageBox *showMessage(QMessageBox::Icon icon, const QString &text,
                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    void releaseOwner();
    void orderButtonsAsSeen();

    QLabel *_pLabelFps;
    QtLumivane *_pPreview;
    // The credits shown, each with the divisor of the DPI that gives its
    // font's pixel size at the preview's full height.
    QVector<QPair<QLabel *, int>> _vCredits;
    // The credits layout's margins and spacing at the preview's full height.
    QMargins _creditsMargins;
    int _iCreditsSpacing = 0;
    bool _bFollowsScreen = false;
    bool _bCreditsSaid = false;
    bool _bReadProblemShown = false;
    Platform::WindowHandle _hBlockedOwner = 0;
};
