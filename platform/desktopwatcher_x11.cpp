// SPDX-License-Identifier: MIT
#include "desktopwatcher_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <cstdlib>

namespace Platform {

// Passes size changes of the X root window on to registered callbacks. The free functions at the
// end share one watcher, made on first use under xcb and owned by the application object, which
// must therefore exist by then. Its constructor selects the root's structure events and installs
// the event filter, which hands the new size to the callbacks.
QPointer<XcbDesktopWatcher> XcbDesktopWatcher::s_pWatcher;

XcbDesktopWatcher *XcbDesktopWatcher::instance()
{
    if (!s_pWatcher && QGuiApplication::platformName() == QLatin1String("xcb"))
        s_pWatcher = new XcbDesktopWatcher(QX11Info::connection(), xcb_window_t(QX11Info::appRootWindow()));
    return s_pWatcher;
}

XcbDesktopWatcher::XcbDesktopWatcher(xcb_connection_t *c, xcb_window_t root)
    : QObject(QCoreApplication::instance())
    , _iRoot(root)
{
    // Event masks are per client: add the root's size changes to what Qt
    // already selected on it, keeping the rest.
    xcb_get_window_attributes_reply_t *attributes
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

int XcbDesktopWatcher::watch(DesktopResized resized)
{
    // Ids start at 1, so the 0 that watchDesktopSize() returns off xcb matches no watch.
    const int id = _iNextId++;
    _watches.insert(id, std::move(resized));
    return id;
}

void XcbDesktopWatcher::unwatch(int id)
{
    _watches.remove(id);
}

bool XcbDesktopWatcher::nativeEventFilter(const QByteArray &, void *message, long *)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client: 0x96 and 0x16 both count as
    // ConfigureNotify (22).
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
    if (configure->window != _iRoot)
        return false;
    // A callback may end its own watch.
    const auto watches = _watches;
    // A watch removed during this loop is still called for this event, since the copy keeps it.
    for (const DesktopResized &resized : watches)
        resized(configure->width, configure->height);
    // False lets Qt handle the event as well.
    return false;
}

int watchDesktopSize(DesktopResized resized)
{
    XcbDesktopWatcher *watcher = XcbDesktopWatcher::instance();
    return watcher ? watcher->watch(std::move(resized)) : 0;
}

void unwatchDesktopSize(int watch)
{
    if (XcbDesktopWatcher *watcher = XcbDesktopWatcher::instance())
        watcher->unwatch(watch);
}

} // namespace Platform
