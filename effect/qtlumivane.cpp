// SPDX-License-Identifier: MIT
#include "qtlumivane.h"

#include "platform/framebuffer.h"
#include "platform/processor.h"
#include "platform/visibility.h"
#include "wavefield.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// The frame time of the next tick, shared by every effect widget.
int s_iFrameCounter = 0;
// Whether a settings file that could not be read was said already.
bool s_bReadProblemSaid = false;
} // namespace

QtLumivane::QtLumivane(QWidget *parent)
    : QtLumivane(Settings::Overrides(), parent)
{
}

QtLumivane::QtLumivane(const Settings::Overrides &overrides, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , _iIdealThreads(std::max(1, QThread::idealThreadCount()))
    , _settingsFile(SettingsFile::standardLocation())
{
    // paintEvent covers every pixel with the image, so the background fill
    // Qt would do first is wasted: a whole screen written once more per frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _pFrameBuffer = std::make_unique<FrameBuffer>();
    _pImage = _pFrameBuffer->image();
    _pFrameBuffer->resize(size());
    // A child widget shares its window's backing store with its siblings;
    // only a window of its own is handed to the window system directly.
    if (_pFrameBuffer->direct() && parent == nullptr)
        setAttribute(Qt::WA_PaintOnScreen);
    _pWaveField = std::make_unique<WaveField>();
    // The jobs render straight into the image through the wave field.
    _pRowBands = new RowBands(_iIdealThreads, [field = _pWaveField.get(), rows = &_rows](int time, int first, int end) {
        field->renderRows(time, first, std::min(end, rows->iHeight), rows->pBits, rows->iBytesPerLine);
    });
    _settings.load(_settingsFile);
    sayReadProblem();
    _settings.apply(overrides);
    _bText = overrides.text;
    _pTimer = new QTimer(this);
    connect(_pTimer, SIGNAL(timeout()), this, SLOT(slotTimer()));
    _pTimer->start(interval());
}

void QtLumivane::sayReadProblem() const
{
    const QString problem = _settings.readProblem();
    if (problem.isEmpty() || s_bReadProblemSaid)
        return;
    s_bReadProblemSaid = true;
    std::fprintf(stderr, "Lumivane: the settings file %s was not read, the default settings are shown: %s\n",
                 QDir::toNativeSeparators(_settingsFile.path()).toLocal8Bit().constData(), problem.toLocal8Bit().constData());
}

QtLumivane::~QtLumivane()
{
    Platform::unwatchVisibility(_iVisibilityWatch);
    // Every frame waits for its bands, so no job renders now.
    RowBands::retire(_pRowBands);
}

void QtLumivane::setColor1(const QColor &_cColor)
{
    _settings.setColor(0, _cColor);
    resizeEvent(nullptr);
}

void QtLumivane::setColor2(const QColor &_cColor)
{
    _settings.setColor(1, _cColor);
    resizeEvent(nullptr);
}

void QtLumivane::setColor3(const QColor &_cColor)
{
    _settings.setColor(2, _cColor);
    resizeEvent(nullptr);
}

int QtLumivane::interval() const
{
    return 1000 / _settings.fps();
}

void QtLumivane::setFps(const int &_iValue)
{
    // A rate below 1 has no interval; keep the one we have.
    if (_iValue < 1)
        return;
    _settings.setFps(_iValue);
    _pTimer->setInterval(interval());
}

bool QtLumivane::saveSettings(QString *errorText, Settings::SaveResult *result)
{
    const Settings::SaveResult saved = _settings.save(_settingsFile, errorText);
    if (result)
        *result = saved;
    return saved == Settings::SaveResult::Saved || saved == Settings::SaveResult::SavedOverChange;
}

bool QtLumivane::replaceDamagedSettings(QString *errorText)
{
    return _settings.replaceDamaged(_settingsFile, errorText);
}

bool QtLumivane::keyCommand(const int &_iKey)
{
    switch (_iKey) {
    case Qt::Key_Space:
        _bText = !_bText;
        break;
    case Qt::Key_0:
    case Qt::Key_1:
    case Qt::Key_2:
        _iThreadMode = _iKey - Qt::Key_0;
        break;
    case Qt::Key_T:
        _pTimer->setInterval(_pTimer->interval() != 0 ? 0 : interval());
        return true;
    default:
        return false;
    }
    resizeEvent(nullptr);
    return true;
}

void QtLumivane::setThreadMode(const int &_iMode)
{
    _iThreadMode = _iMode;
    resizeEvent(nullptr);
}

void QtLumivane::setText(const bool &_bValue)
{
    _bText = _bValue;
    resizeEvent(nullptr);
}

int QtLumivane::frameCounter()
{
    return s_iFrameCounter;
}

void QtLumivane::setFrameCounter(const int &_iValue)
{
    s_iFrameCounter = _iValue;
}

QVector<QPair<int, int>> QtLumivane::bands() const
{
    return _pRowBands->bands();
}

QPaintEngine *QtLumivane::paintEngine() const
{
    // Painting on screen, the frame buffer puts the pixels; Qt paints
    // nothing. Asked before the attribute is set, too: Windows takes the
    // attribute only from a widget that has no engine.
    return _pFrameBuffer->paintsItself(this) ? nullptr : QWidget::paintEngine();
}

void QtLumivane::paintEvent(QPaintEvent *event)
{
    _pFrameBuffer->paint(this, event->rect());
}

void QtLumivane::showEvent(QShowEvent *)
{
    if (_iVisibilityWatch == 0) {
        _iVisibilityWatch = Platform::watchVisibility(Platform::WindowHandle(window()->winId()),
                                                      [this](bool canBeSeen) { setResting(!canBeSeen); });
    }
    setResting(!Platform::canBeSeen(_iVisibilityWatch));
}

void QtLumivane::hideEvent(QHideEvent *)
{
    Platform::unwatchVisibility(_iVisibilityWatch);
    _iVisibilityWatch = 0;
    setResting(true);
}

void QtLumivane::setResting(const bool &_bValue)
{
    if (_bValue == _bResting)
        return;
    _bResting = _bValue;
    if (_bResting) {
        _pTimer->stop();
        return;
    }
    // Nobody saw the frames a rest skipped: the counter simply goes on.
    _pTimer->start();
    slotTimer();
}

void QtLumivane::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    _pWaveField->resize(w, h, color1(), color2(), color3());
    // Every pixel is rendered below, so the old contents need no stretching.
    if (_pImage->size() != QSize(w, h))
        _pFrameBuffer->resize(QSize(w, h));
    _pRowBands->split(_iThreadMode, h);
    _iFrames = 0;
    _dRenderTime = 0.0;
    prepareImageAccess();
    _pWaveField->columnStep(0);
    renderRows(0, 0, h);
}

void QtLumivane::prepareImageAccess()
{
    // The window system may still be reading the last frame put.
    _pFrameBuffer->waitUntilRead();
    // bits() detaches here, once, on the GUI thread.
    _rows.pBits = _pImage->isNull() ? nullptr : _pImage->bits();
    _rows.iBytesPerLine = _pImage->bytesPerLine();
    _rows.iHeight = _pImage->height();
}

void QtLumivane::renderRows(const int &_iTime, const int &_iFirst, const int &_iEnd) const
{
    _pWaveField->renderRows(_iTime, _iFirst, std::min(_iEnd, _rows.iHeight), _rows.pBits, _rows.iBytesPerLine);
}

void QtLumivane::slotTimer()
{
    const int time = s_iFrameCounter;
    // The counter wraps to 0 instead of overflowing.
    s_iFrameCounter = time == INT_MAX ? 0 : time + 1;
    renderFrame(time);
}

void QtLumivane::renderFrame(const int &_iTime)
{
    QElapsedTimer clock;
    clock.start();
    prepareImageAccess();
    _pWaveField->columnStep(_iTime);
    // Mode 0 on this thread, else in bands; a band no thread could take is
    // rendered here too, so the frame is always whole.
    _pRowBands->render(_iTime);
    _iFrames = _iFrames == INT_MAX ? _iFrames : _iFrames + 1;
    // Nanoseconds, summed in milliseconds: a frame shorter than a
    // millisecond still counts what it took.
    _dRenderTime += double(clock.nsecsElapsed()) / 1e6;
    if (_bText)
        drawOverlay();
    emit drawEvent(_pImage);
    update();
}

OverlayText::Statistics QtLumivane::statistics() const
{
    OverlayText::Statistics s;
    s.sArchitecture = QString::fromStdString(Platform::processorArchitecture());
    s.sIdentifier = QString::fromStdString(Platform::processorIdentifier());
    s.iThreadMode = _iThreadMode;
    s.iIdealThreads = _iIdealThreads;
    s.iWidth = _pImage->width();
    s.iHeight = _pImage->height();
    s.iFps = _settings.fps();
    s.iFrames = _iFrames;
    s.dRenderTime = _dRenderTime;
    s.bKeysLegend = _bKeysLegend;
    return s;
}

void QtLumivane::drawOverlay()
{
    if (_pImage->isNull())
        return;
    QPainter painter(_pImage);
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Dina"));
    painter.setFont(font);
    painter.setPen(QPen(QColor(Qt::white)));
    for (const OverlayText::Line &line : OverlayText::lines(statistics()))
        painter.drawText(QPointF(10, line.first), line.second);
}
