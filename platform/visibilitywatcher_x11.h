// SPDX-License-Identifier: MIT
#pragma once

#include "visibilitywatcher.h"

#include <QBasicTimer>
#include <QHash>

#include <xcb/xcb.h>

namespace Platform {

// Follows, for each watched window, what decides whether anything of it can
// be seen: its map state (which covers minimised windows and hidden hosts),
// whether other windows cover all of it (VisibilityNotify) and the display's
// DPMS power level. It sees every event of the connection before Qt does.
class XcbVisibilityWatcher : public VisibilityWatcher
{
public:
    // The application's watcher, made on first use.
    static XcbVisibilityWatcher *instance(xcb_connection_t *c);

    int watch(xcb_window_t window, VisibilityChanged changed);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

protected:
    bool seen(WindowHandle window) const override;
    void ended(int id) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct WindowState
    {
        bool viewable = true;
        bool obscured = false;
    };

    explicit XcbVisibilityWatcher(xcb_connection_t *c);
    xcb_get_window_attributes_reply_t *attributes(xcb_window_t window) const;
    bool viewable(xcb_window_t window) const;
    void selectEvents(xcb_window_t window, uint32_t events) const;
    void selectAncestors(xcb_window_t window) const;
    void updateViewable();
    void pollDisplay();

    xcb_connection_t *_pConnection;
    QHash<xcb_window_t, WindowState> _windows;
    bool _bHasDpms = false;
    bool _bDisplayOn = true;
    QBasicTimer _displayPoll;
};

} // namespace Platform
