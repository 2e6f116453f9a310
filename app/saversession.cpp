// SPDX-License-Identifier: MIT
#include "saversession.h"

#include "lumivane1f.h"
#include "platform/desktopsize.h"
#include "platform/nativewindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>

int SaverSession::run(const QList<QScreen *> &screens, const Settings::Overrides &overrides)
{
    // Without a screen no window could ever be shown or closed by the user.
    if (screens.isEmpty()) {
        std::fprintf(stderr, "Lumivane: no screen to show the saver on\n");
        return NoScreenStatus;
    }
    SaverSession session(screens, overrides);
    return QApplication::exec();
}

SaverSession::SaverSession(const QList<QScreen *> &screens, const Settings::Overrides &overrides, QObject *parent)
    : QObject(parent)
    , _overrides(overrides)
{
    for (QScreen *screen : screens)
        addWindow(screen);
    for (const ScreenWindow &entry : _vWindows)
        cover(entry.second.get(), entry.first);

    connect(qApp, SIGNAL(screenAdded(QScreen *)), this, SLOT(slotScreenAdded(QScreen *)));
    connect(qApp, SIGNAL(screenRemoved(QScreen *)), this, SLOT(slotScreenRemoved(QScreen *)));
    connect(qApp, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(slotApplicationState(Qt::ApplicationState)));
    _bWasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    _iDesktopWatch = Platform::watchDesktopSize([this](int width, int height) { desktopResized(width, height); });
}

SaverSession::~SaverSession()
{
    Platform::unwatchDesktopSize(_iDesktopWatch);
    while (!_vWindows.empty())
        _vWindows.pop_back();
}

Lumivane1F *SaverSession::windowOn(const QScreen *screen) const
{
    const auto found = std::find_if(_vWindows.cbegin(), _vWindows.cend(),
                                    [screen](const ScreenWindow &entry) { return entry.first == screen; });
    return found == _vWindows.cend() ? nullptr : found->second.get();
}

void SaverSession::addWindow(QScreen *screen)
{
    _vWindows.emplace_back(screen, std::make_unique<Lumivane1F>(_overrides));
    connect(screen, SIGNAL(geometryChanged(const QRect &)), this, SLOT(slotScreenGeometry(const QRect &)));
}

void SaverSession::cover(Lumivane1F *window, QScreen *screen)
{
    // A window that does not exist yet is created on the first screen; one
    // for another X screen has to be told its screen before it is shown.
    window->winId();
    if (QWindow *native = window->windowHandle())
        native->setScreen(screen);
    window->setGeometry(screen->geometry());
    window->showFullScreen();
}

void SaverSession::slotScreenAdded(QScreen *screen)
{
    if (windowOn(screen))
        return;
    addWindow(screen);
    cover(_vWindows.back().second.get(), screen);
}

void SaverSession::slotScreenRemoved(QScreen *screen)
{
    const auto found = std::find_if(_vWindows.begin(), _vWindows.end(),
                                    [screen](const ScreenWindow &entry) { return entry.first == screen; });
    if (found != _vWindows.end())
        _vWindows.erase(found);
}

void SaverSession::slotScreenGeometry(const QRect &)
{
    auto *screen = qobject_cast<QScreen *>(sender());
    if (Lumivane1F *window = windowOn(screen))
        cover(window, screen);
}

void SaverSession::slotApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        _bWasActive = true;
        _deactivation.stop();
    } else if (_bWasActive) {
        _deactivation.start(DeactivationGrace, this);
    }
}

// Only reported where the toolkit may have missed it. With one screen the
// desktop is that screen; with several the toolkit's screens hold.
void SaverSession::desktopResized(int width, int height)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() != 1)
        return;
    Lumivane1F *window = windowOn(screens.first());
    const QRect desktop(0, 0, width, height);
    if (window && window->geometry() != desktop) {
        window->setGeometry(desktop);
        window->showFullScreen();
    }
}

void SaverSession::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _deactivation.timerId())
        return QObject::timerEvent(event);
    _deactivation.stop();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        deactivated();
}

void SaverSession::deactivated()
{
    // Another program has the activation: end as input ends the saver.
    if (Platform::anotherProgramActive()) {
        QCoreApplication::quit();
        return;
    }
    // Nobody has it, as after the focused window was destroyed: the last
    // window still shown takes it, so that input reaches the saver again.
    for (auto entry = _vWindows.rbegin(); entry != _vWindows.rend(); ++entry) {
        if (entry->second->isVisible()) {
            entry->second->activateWindow();
            return;
        }
    }
}
