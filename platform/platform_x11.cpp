// SPDX-License-Identifier: MIT
// X11 (xcb) side of the platform layer. X has no screen-saver-running flag
// of its own, so that state is only remembered. Everything that talks to the
// X server is used only when the application runs on xcb; on other
// platforms (offscreen in the tests) the calls answer "no window".
#include "platform.h"
#include "platform_x11.h"
#include "visibilitywatcher.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTimerEvent>
#include <QWindow>
#include <QX11Info>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>

namespace Platform {

namespace {

// This process's saver windows.
int s_iSaverWindows = 0;

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return QX11Info::connection();
}

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool fitsWindowId(WindowHandle window)
{
    return window != 0 && window <= 0xFFFFFFFFu;
}

// A display switched on again takes seconds to light up: asking for its
// power level every few seconds is soon enough.
const int kDisplayPollInterval = 3000; // ms

// Follows, for each watched window, what decides whether anything of it can
// be seen: its map state (which covers minimised windows and hidden hosts),
// whether other windows cover all of it (VisibilityNotify) and the display's
// DPMS power level. It sees every event of the connection before Qt does.
class XcbVisibilityWatcher : public VisibilityWatcher
{
public:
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

} // namespace

namespace X11 {

bool displayShows(bool hasDpms, bool dpmsEnabled, std::uint16_t powerLevel)
{
    // Without DPMS, or with it disabled, nothing powers the display down.
    return !hasDpms || !dpmsEnabled || powerLevel == XCB_DPMS_DPMS_MODE_ON;
}

} // namespace X11

void setScreenSaverRunning(bool running)
{
    if (running)
        ++s_iSaverWindows;
    else if (s_iSaverWindows > 0)
        --s_iSaverWindows;
}

bool screenSaverRunning()
{
    return s_iSaverWindows > 0;
}

bool anotherProgramActive()
{
    xcb_connection_t *c = connection();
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

std::string processorArchitecture()
{
    if (std::getenv("PROCESSOR_ARCHITECTURE"))
        return environmentText("PROCESSOR_ARCHITECTURE");
    utsname names;
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::string processorIdentifier()
{
    if (std::getenv("PROCESSOR_IDENTIFIER"))
        return environmentText("PROCESSOR_IDENTIFIER");
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.compare(0, 10, "model name") != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            break;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return std::string();
}

WindowHandle hostFromNumber(std::int32_t number)
{
    // X window ids are unsigned 32-bit values; no valid one is negative.
    return number > 0 ? WindowHandle(number) : 0;
}

bool windowExists(WindowHandle window)
{
    xcb_connection_t *c = connection();
    if (!c || !fitsWindowId(window))
        return false;
    // GetGeometry answers for pixmaps too; only a window has attributes.
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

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

bool clientSize(WindowHandle window, int *width, int *height)
{
    xcb_get_geometry_reply_t *reply = geometryOf(connection(), window);
    if (!reply)
        return false;
    *width = reply->width;
    *height = reply->height;
    std::free(reply);
    return true;
}

bool windowFrame(WindowHandle window, int *x, int *y, int *width, int *height)
{
    xcb_connection_t *c = connection();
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
    xcb_connection_t *c = connection();
    if (!c || !windowExists(window) || !windowExists(owner))
        return false;
    // What X calls the owner: the window manager keeps the window above it.
    const xcb_window_t ownerId = xcb_window_t(owner);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(c);
    return true;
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
    xcb_connection_t *c = connection();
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

int watchVisibility(WindowHandle window, VisibilityChanged changed)
{
    xcb_connection_t *c = connection();
    if (!c || !fitsWindowId(window))
        return 0;
    return XcbVisibilityWatcher::instance(c)->watch(xcb_window_t(window), std::move(changed));
}

} // namespace Platform
