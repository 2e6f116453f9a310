// SPDX-License-Identifier: MIT
// X11 (xcb) side of the native windows: the preview's and the dialog's
// hosts, owners and native events. Everything that talks to the X server is
// used only when the application runs on xcb; on other platforms (offscreen
// in the tests) the calls answer "no window".
#include "nativewindow.h"
#include "xcbconnection_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

// The window's geometry, to be freed by the caller; null where there is no
// such window (or no X connection).
xcb_get_geometry_reply_t *geometryOf(xcb_connection_t *c, WindowHandle window)
{
    if (!c || !fitsWindowId(window))
        return nullptr;
    return xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(window)), nullptr);
}

} // namespace

bool anotherProgramActive()
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return false;
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_NONE);
    std::free(focus);
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    QSet<xcb_window_t> ours;
    const auto windows = QGuiApplication::allWindows();
    for (const QWindow *own : windows) {
        if (own->handle())
            ours.insert(xcb_window_t(own->winId()));
    }
    // The focus may be on a child of a top-level window: up to the root.
    while (!ours.contains(window)) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return false;
        const xcb_window_t root = tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        // The focus on the root itself is on nobody's window.
        if (window == root)
            return false;
        if (parent == root || parent == XCB_NONE)
            return true;
        window = parent;
    }
    return false;
}

WindowHandle hostFromNumber(std::int32_t number)
{
    // X window ids are unsigned 32-bit values; no valid one is negative.
    return number > 0 ? WindowHandle(number) : 0;
}

bool windowExists(WindowHandle window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !fitsWindowId(window))
        return false;
    // GetGeometry answers for pixmaps too; only a window has attributes.
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

bool clientSize(WindowHandle window, int *width, int *height)
{
    xcb_get_geometry_reply_t *reply = geometryOf(xcbConnection(), window);
    if (!reply)
        return false;
    *width = reply->width;
    *height = reply->height;
    std::free(reply);
    return true;
}

bool windowFrame(WindowHandle window, int *x, int *y, int *width, int *height)
{
    xcb_connection_t *c = xcbConnection();
    xcb_get_geometry_reply_t *geometry = geometryOf(c, window);
    if (!geometry)
        return false;
    // The position relative to the root, through any window manager frame.
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), geometry->root, 0, 0), nullptr);
    const bool ok = origin != nullptr;
    if (ok) {
        *x = origin->dst_x;
        *y = origin->dst_y;
        *width = geometry->width;
        *height = geometry->height;
    }
    std::free(origin);
    std::free(geometry);
    return ok;
}

bool setOwner(WindowHandle window, WindowHandle owner)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !windowExists(window) || !windowExists(owner))
        return false;
    // What X calls the owner: the window manager keeps the window above it.
    const xcb_window_t ownerId = xcb_window_t(owner);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(c);
    return true;
}

bool enableWindow(WindowHandle, bool)
{
    // X has no disabled windows: a window manager keeps a transient window
    // above its owner, and that is all.
    return false;
}

bool monitorArea(WindowHandle, int *, int *, int *, int *)
{
    return false;
}

void adoptDpiAwareness(WindowHandle)
{
    // X11 windows carry no DPI awareness of their own.
}

bool embedWindow(WindowHandle child, WindowHandle host)
{
    if (!windowExists(host))
        return false;
    QWindow *own = nullptr;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == child)
            own = window;
    }
    if (!own)
        return false;
    // A foreign QWindow as the parent lets Qt know the window is no longer
    // top-level; the application object owns it.
    QWindow *foreign = QWindow::fromWinId(WId(host));
    if (!foreign)
        return false;
    static_cast<QObject *>(foreign)->setParent(QCoreApplication::instance());
    own->setParent(foreign);
    // The toolkit sends the reparent without waiting for an answer, and a
    // host that cannot hold a child (an InputOnly window) refuses it: ask
    // the server where the window really is.
    xcb_connection_t *c = xcbConnection();
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(child)), nullptr);
    const bool embedded = tree && tree->parent == xcb_window_t(host);
    std::free(tree);
    return embedded;
}

NativeEvent classifyNativeEvent(const char *eventType, void *message, WindowHandle own)
{
    if (!message || std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return NativeEvent::Other;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
        return NativeEvent::Other;
    // Destroying the host destroys its children first: this is the X form of
    // the preview window's own destruction.
    const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
    return destroy->window == own ? NativeEvent::Destroyed : NativeEvent::Other;
}

bool unmappedByAnotherProgram(const char *eventType, void *message, WindowHandle own)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !message || !fitsWindowId(own) || std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_UNMAP_NOTIFY)
        return false;
    const auto *unmap = static_cast<const xcb_unmap_notify_event_t *>(message);
    if (unmap->window != xcb_window_t(own) || unmap->from_configure)
        return false;
    // A window manager minimising the window says so in WM_STATE before it
    // unmaps it; that keeps the window, which rests until it is shown again.
    const xcb_atom_t wmState = internAtom(c, "WM_STATE", true);
    if (wmState == XCB_ATOM_NONE)
        return true;
    xcb_get_property_reply_t *state
        = xcb_get_property_reply(c, xcb_get_property(c, 0, unmap->window, wmState, wmState, 0, 1), nullptr);
    const std::uint32_t iconicState = 3;
    const bool iconic = state && state->format == 32 && xcb_get_property_value_length(state) >= 4
        && *static_cast<const std::uint32_t *>(xcb_get_property_value(state)) == iconicState;
    std::free(state);
    return !iconic;
}

} // namespace Platform
