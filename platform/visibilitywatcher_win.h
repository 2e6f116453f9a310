// SPDX-License-Identifier: MIT
#pragma once

#include "visibilitywatcher.h"

#include <QBasicTimer>
#include <QHash>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Platform {

// Follows, for each watched window, whether it is shown and whether the
// console display is on. Display changes come as WM_POWERBROADCAST to every
// window registered for them; whether the window is shown is asked every
// few moments.
class WinVisibilityWatcher : public VisibilityWatcher
{
public:
    // The application's watcher, made on first use.
    static WinVisibilityWatcher *instance();

    int watch(HWND window, VisibilityChanged changed);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

protected:
    // Covering by other windows is not followed: Windows tells no window
    // when others cover it, and working it out from every window above
    // would cost more than the frames it saves.
    bool seen(WindowHandle window) const override;
    void ended(int id) override;
    void timerEvent(QTimerEvent *event) override;

private:
    WinVisibilityWatcher() = default;

    // One power notification per watch, where the system has them.
    QHash<int, HPOWERNOTIFY> _notifications;
    bool _bDisplayOn = true;
    QBasicTimer _showPoll;
};

} // namespace Platform
