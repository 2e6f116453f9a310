// SPDX-License-Identifier: MIT
#include "lumivane1f.h"

#include "platform/saverwindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>

#include <algorithm>
#include <climits>

namespace {

int s_iMouseMoves = 0;
// Where the pointer was on the screen at the last counted move, or when the
// first saver window was built. One physical move reaches the filters as
// several MouseMove events (the native window's and the widget's, once per
// saver window), and a window moved under a still pointer gets moves whose
// window-relative position changes alone: neither moves the pointer here.
QPointF s_lastPosition;
bool s_bPositionKnown = false;

// Whether the event moves the pointer on the screen; notes where it went.
bool pointerMoved(const QMouseEvent *move)
{
    const QPointF position = move->screenPos();
    if (s_bPositionKnown && position == s_lastPosition)
        return false;
    s_lastPosition = position;
    s_bPositionKnown = true;
    return true;
}

} // namespace

Lumivane1F::Lumivane1F(const Settings::Overrides &overrides, QWidget *parent)
    : QtLumivane(overrides, parent)
{
    setCursor(QCursor(Qt::BlankCursor));
    setKeysLegend(true);
    // Only moves away from where the pointer rests now count.
    if (!s_bPositionKnown) {
        s_lastPosition = QCursor::pos();
        s_bPositionKnown = true;
    }
    Platform::setScreenSaverRunning(true);
    QCoreApplication::instance()->installEventFilter(this);
}

Lumivane1F::~Lumivane1F()
{
    Platform::setScreenSaverRunning(false);
}

int Lumivane1F::mouseMoves()
{
    return s_iMouseMoves;
}

void Lumivane1F::setMouseMoves(const int &value)
{
    s_iMouseMoves = value;
}

bool Lumivane1F::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        close();
        return true;
    case QEvent::MouseMove:
        if (!pointerMoved(static_cast<QMouseEvent *>(event)))
            return false;
        // Saturates: once past the limit every move ends the saver.
        if (s_iMouseMoves < INT_MAX)
            ++s_iMouseMoves;
        if (s_iMouseMoves > MouseMoveLimit) {
            close();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (!keyCommand(static_cast<QKeyEvent *>(event)->key()))
            close();
        return true;
    case QEvent::Close:
        QCoreApplication::quit();
        return true;
    default:
        return false;
    }
}

void Lumivane1F::showEvent(QShowEvent *event)
{
    // The native window exists now and is not yet mapped, which is when
    // the window system reads what kind of window it is.
    if (!event->spontaneous() && isWindow())
        Platform::markSaverWindow(Platform::WindowHandle(winId()));
    QtLumivane::showEvent(event);
}

bool Lumivane1F::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // Neither the system nor another program closes the saver behind the
    // user's back or starts another screen saver over it.
    if (Platform::refusedSystemCommand(eventType.constData(), message)) {
        *result = 0;
        return true;
    }
    const auto own = Platform::WindowHandle(internalWinId());
    const bool destroyed
        = Platform::classifyNativeEvent(eventType.constData(), message, own) == Platform::NativeEvent::Destroyed;
    // An unmap the toolkit did not ask for (the window is still visible to
    // it) is another program taking the window away, as destroying it does.
    const bool unmapped
        = !destroyed && isVisible() && Platform::unmappedByAnotherProgram(eventType.constData(), message, own);
    if (!destroyed && !unmapped)
        return false;
    // The saver goes on while it still shows on another screen and ends
    // with its last window.
    hide();
    const auto topLevels = QApplication::topLevelWidgets();
    const bool shown = std::any_of(topLevels.cbegin(), topLevels.cend(), [](const QWidget *widget) {
        return qobject_cast<const Lumivane1F *>(widget) && widget->isVisible();
    });
    if (!shown)
        QCoreApplication::quit();
    // The toolkit still has to learn that its window is gone or unmapped.
    return false;
}
