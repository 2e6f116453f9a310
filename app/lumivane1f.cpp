// SPDX-License-Identifier: MIT
#include "lumivane1f.h"

#include "platform/platform.h"
#include "saversession.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

int s_iMouseMoves = 0;

} // namespace

Lumivane1F::Lumivane1F(QWidget *parent)
    : QtLumivane(parent)
{
    setCursor(QCursor(Qt::BlankCursor));
    Platform::setScreenSaverRunning(true);
    QCoreApplication::instance()->installEventFilter(this);
}

Lumivane1F::~Lumivane1F()
{
    Platform::setScreenSaverRunning(false);
}

int Lumivane1F::run(const QList<QScreen *> &screens)
{
    // Without a screen no window could ever be shown or closed by the user.
    if (screens.isEmpty()) {
        std::fprintf(stderr, "Lumivane: no screen to show the saver on\n");
        return NoScreenStatus;
    }
    SaverSession session(screens);
    return QApplication::exec();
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
    if (Platform::classifyNativeEvent(eventType.constData(), message, Platform::WindowHandle(internalWinId()))
        != Platform::NativeEvent::Destroyed)
        return false;
    // Another program destroyed this window. The saver goes on while it
    // still shows on another screen and ends with its last window.
    hide();
    const auto topLevels = QApplication::topLevelWidgets();
    const bool shown = std::any_of(topLevels.cbegin(), topLevels.cend(), [](const QWidget *widget) {
        return qobject_cast<const Lumivane1F *>(widget) && widget->isVisible();
    });
    if (!shown)
        QCoreApplication::quit();
    // The toolkit still has to learn that its window is gone.
    return false;
}
