// SPDX-License-Identifier: MIT
#pragma once

#include "desktopsize.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

namespace Platform {

// Follows the size of the X screen's root window, which spans every
// monitor. Qt 5's xcb plugin updates its screens from RandR's per-monitor
// notifications only, and misses a screen resized as a whole (Xephyr, and
// virtual displays that change their size that way). The watcher sees every
// event of the connection before Qt does.
class XcbDesktopWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's watcher, made on first use; null off xcb.
    static XcbDesktopWatcher *instance();

    int watch(DesktopResized resized);
    void unwatch(int id);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    XcbDesktopWatcher(xcb_connection_t *c, xcb_window_t root);

    xcb_window_t _iRoot;
    QHash<int, DesktopResized> _watches;
    int _iNextId = 1;

    // Owned by the application object, like the visibility watcher.
    static QPointer<XcbDesktopWatcher> s_pWatcher;
};

} // namespace Platform
