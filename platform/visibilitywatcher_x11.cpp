// SPDX-License-Identifier: MIT
#include "visibilitywatcher_x11.h"
#include "displaypower_x11.h"
#include "visibility.h"
#include "xcbconnection_x11.h"

#include <QTimerEvent>

#include <xcb/dpms.h>

#include <cstdlib>
#include <iterator>
#include <utility>

namespace Platform {

namespace {

// A display switched on again takes seconds to light up: asking for its
// power level every few seconds is soon enough.
const int kDisplayPollInterval = 3000; // ms

} // namespace

XcbVisibilityWatcher *XcbVisibilityWatcher::instance(xcb_connection_t *c)
{
    if (!existing())
        new XcbVisibilityWatcher(c);
    return static_cast<XcbVisibilityWatcher *>(existing());
}

XcbVisibilityWatcher::XcbVisibilityWatcher(xcb_connection_t *c)
    : _pConnection(c)
{
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(c, &xcb_dpms_id);
    _bHasDpms = dpms && dpms->present;
}

int XcbVisibilityWatcher::watch(xcb_window_t window, VisibilityChanged changed)
{
    // Qt's own event mask stays: VisibilityNotify comes on top of it.
    selectEvents(window, XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    selectAncestors(window);
    if (isEmpty()) {
        pollDisplay();
        if (_bHasDpms)
            _displayPoll.start(kDisplayPollInterval, this);
    }
    _windows[window].viewable = viewable(window);
    return add(window, std::move(changed));
}

void XcbVisibilityWatcher::ended(int)
{
    for (auto it = _windows.begin(); it != _windows.end();)
        it = isWatched(it.key()) ? std::next(it) : _windows.erase(it);
    if (isEmpty())
        _displayPoll.stop();
}

bool XcbVisibilityWatcher::seen(WindowHandle window) const
{
    const WindowState state = _windows.value(xcb_window_t(window));
    return state.viewable && !state.obscured && _bDisplayOn;
}

xcb_get_window_attributes_reply_t *XcbVisibilityWatcher::attributes(xcb_window_t window) const
{
    // A watched window or its host may be gone by now: that error is
    // expected, and not left in the event queue for Qt to report.
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        _pConnection, xcb_get_window_attributes(_pConnection, window), &error);
    std::free(error);
    return reply;
}

bool XcbVisibilityWatcher::viewable(xcb_window_t window) const
{
    // The map state is Viewable only while every ancestor is mapped too.
    xcb_get_window_attributes_reply_t *reply = attributes(window);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

void XcbVisibilityWatcher::selectEvents(xcb_window_t window, uint32_t events) const
{
    // Each client has its own event mask on a window: this adds to ours and
    // leaves what Qt selected.
    xcb_get_window_attributes_reply_t *reply = attributes(window);
    if (!reply)
        return;
    const uint32_t mask = reply->your_event_mask | events;
    if (mask != reply->your_event_mask)
        xcb_change_window_attributes(_pConnection, window, XCB_CW_EVENT_MASK, &mask);
    std::free(reply);
}

void XcbVisibilityWatcher::selectAncestors(xcb_window_t window) const
{
    // Unmapping any ancestor (the preview's host, a window manager's frame)
    // hides the window without an event to the window itself.
    for (;;) {
        xcb_generic_error_t *error = nullptr;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(_pConnection, xcb_query_tree(_pConnection, window), &error);
        std::free(error);
        if (!tree)
            return;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == XCB_WINDOW_NONE || parent == root)
            return;
        selectEvents(parent, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        window = parent;
    }
}

bool XcbVisibilityWatcher::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (!message || isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        const auto found = _windows.find(visibility->window);
        if (found != _windows.end()) {
            found->obscured = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
            report();
        }
        break;
    }
    case XCB_REPARENT_NOTIFY:
        for (auto it = _windows.cbegin(); it != _windows.cend(); ++it)
            selectAncestors(it.key());
        Q_FALLTHROUGH();
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
        updateViewable();
        report();
        break;
    default:
        break;
    }
    // Qt handles every event as it would without us.
    return false;
}

void XcbVisibilityWatcher::updateViewable()
{
    for (auto it = _windows.begin(); it != _windows.end(); ++it)
        it->viewable = viewable(it.key());
}

void XcbVisibilityWatcher::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _displayPoll.timerId())
        return QObject::timerEvent(event);
    pollDisplay();
    report();
}

void XcbVisibilityWatcher::pollDisplay()
{
    if (!_bHasDpms)
        return;
    xcb_dpms_info_reply_t *info =
        xcb_dpms_info_reply(_pConnection, xcb_dpms_info(_pConnection), nullptr);
    if (!info)
        return;
    _bDisplayOn = X11::displayShows(true, info->state != 0, info->power_level);
    std::free(info);
}

int watchVisibility(WindowHandle window, VisibilityChanged changed)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !fitsWindowId(window))
        return 0;
    return XcbVisibilityWatcher::instance(c)->watch(xcb_window_t(window), std::move(changed));
}

} // namespace Platform
