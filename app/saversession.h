// SPDX-License-Identifier: MIT
#pragma once

#include "settings/settings.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>

#include <memory>
#include <utility>
#include <vector>

class Lumivane1F;

// The running saver: exactly one full-screen saver window on every screen,
// kept so while screens are added, removed, moved or resized. It also ends
// the saver when another program takes the activation from it, as input
// does, so that a window that comes up in front is never left behind a
// saver that input no longer reaches.
class SaverSession : public QObject
{
    Q_OBJECT

public:
    // How long the application may stay inactive before the saver ends:
    // long enough for the activation to move between its own windows.
    static constexpr int DeactivationGrace = 300; // ms
    // Exit status of saver mode when there is no screen to show it on.
    static constexpr int NoScreenStatus = 1;

    // Saver mode: a session on the screens for as long as the event loop
    // runs; its result, or NoScreenStatus with a line on stderr and no
    // window. Every window, also of a screen added later, takes overrides.
    static int run(const QList<QScreen *> &screens, const Settings::Overrides &overrides = Settings::Overrides());

    // Builds one window per screen, all before any is shown, then shows them.
    explicit SaverSession(const QList<QScreen *> &screens,
                          const Settings::Overrides &overrides = Settings::Overrides(), QObject *parent = nullptr);
    // The last screen's window goes first.
    ~SaverSession() override;

    // The saver window on screen, or null.
    Lumivane1F *windowOn(const QScreen *screen) const;

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void slotScreenAdded(QScreen *screen);
    void slotScreenRemoved(QScreen *screen);
    void slotScreenGeometry(const QRect &_rGeometry);
    void slotApplicationState(Qt::ApplicationState state);

private:
    using ScreenWindow = std::pair<QPointer<QScreen>, std::unique_ptr<Lumivane1F>>;

    void addWindow(QScreen *screen);
    static void cover(Lumivane1F *window, QScreen *screen);
    void desktopResized(int width, int height);
    void deactivated();

    const Settings::Overrides _overrides;
    std::vector<ScreenWindow> _vWindows;
    // Deactivation only counts once the saver has been active: a saver
    // that never got the activation was never in front of anything.
    bool _bWasActive = false;
    QBasicTimer _deactivation;
    int _iDesktopWatch = 0;
};
