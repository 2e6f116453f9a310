// SPDX-License-Identifier: MIT
#include "xserver.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Replies of xcb are malloc'ed structures.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a reply, so it is freed on every way out of the caller. Null, which xcb
// returns when a request fails, is fine: callers test the pointer, and std::free is not run for
// it.
template<typename T>
Reply<T> reply(T *value)
{
    return Reply<T>(value, &std::free);
}

// Settings of the caller's desktop that would change how Qt looks or lays
// out its dialogs on the test server.
const char *const kDesktopVariables[] = {
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
    "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME",
    "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
};

// Gives 800 by 600 as "800x600", the form the servers' -screen option takes; callers that also set
// a depth append it, as in "800x600x24".
QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

XServer::XServer() = default;

// The connections go first: a server started with -terminate ends by itself once its last client
// leaves. The Xephyr is stopped before the Xvfb because it is a client of it.
XServer::~XServer()
{
    if (_pConnection)
        xcb_disconnect(_pConnection);
    if (_pOuterConnection)
        xcb_disconnect(_pOuterConnection);
    stop(_xephyr);
    stop(_xvfb);
}

// Asks politely first and kills only after five seconds, so one server can hold up the destructor
// for about ten seconds at worst.
void XServer::stop(QProcess &server)
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

bool XServer::start(const QSize &size, const QStringList &extra)
{
    // -terminate: the server ends when its last client, this test, goes.
    const QStringList arguments = extra + QStringList {
        QStringLiteral("-screen"), QStringLiteral("0"), sizeText(size) + QStringLiteral("x24"),
        QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
        QStringLiteral("-terminate"),
    };
    // The order matters: launch() fills _sDisplay, which connectTo() then reads; if the launch
    // fails, no connection is tried and _sError keeps its reason.
    return launch(_xvfb, QStringLiteral(LUMIVANE_E2E_XVFB), arguments,
                  QProcessEnvironment::systemEnvironment())
        && connectTo(_sDisplay);
}

bool XServer::startNested(const QSize &outer, const QVector<QSize> &screens)
{
    // Screens of 800x600 and 640x480 become "-screen 800x600 -screen 640x480"; unlike the Xvfb's,
    // these options carry no screen number.
    QStringList arguments;
    for (const QSize &screen : screens)
        arguments << QStringLiteral("-screen") << sizeText(screen);
    // Qt 5 takes its screens from RandR when it can; without RandR it
    // reads Xinerama, which shows the Xephyr screens side by side.
    arguments << QStringLiteral("+xinerama") << QStringLiteral("-extension") << QStringLiteral("RANDR");
    return startXephyr(outer, arguments);
}

bool XServer::startResizable(const QSize &outer, const QSize &screen)
{
    // With RandR, which tells clients of the new size.
    return startXephyr(outer, { QStringLiteral("-resizeable"), QStringLiteral("-screen"), sizeText(screen) });
}

// Runs in two stages that use the same members: start() leaves the Xvfb's connection and display
// in them, then the Xephyr's take their place. After success everything but resizeNested() talks
// to the Xephyr.
bool XServer::startXephyr(const QSize &outer, const QStringList &arguments)
{
    if (!start(outer))
        return false;
    // Keep the outer connection open: the outer server ends only when both
    // this test and the Xephyr in it are gone.
    _pOuterConnection = _pConnection;
    // Each connection has one owner. If the launch below fails, a pointer left here would make the
    // destructor disconnect the same connection twice.
    _pConnection = nullptr;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // At this point _sDisplay still names the Xvfb, which is where the Xephyr must open its
    // window; launch() overwrites it afterwards.
    environment.insert(QStringLiteral("DISPLAY"), _sDisplay);
    return launch(_xephyr, QStringLiteral(LUMIVANE_E2E_XEPHYR),
                  arguments
                      + QStringList { QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                                      QStringLiteral("tcp"), QStringLiteral("-terminate") },
                  environment)
        && connectTo(_sDisplay);
}

// Works only after startNested() or startResizable() has set the outer connection. True means that
// the outer server has handled the request; the Xephyr may still need a moment to follow, so
// callers have to wait for the new rootSize().
bool XServer::resizeNested(const QSize &size)
{
    if (!_pOuterConnection)
        return false;
    // The Xephyr's window is the only window on the outer server.
    const xcb_window_t outerRoot = xcb_setup_roots_iterator(xcb_get_setup(_pOuterConnection)).data->root;
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(_pOuterConnection, xcb_query_tree(_pOuterConnection, outerRoot), nullptr);
    if (!tree)
        return false;
    // The list of children lies inside the reply, so the count and the id are copied out before it
    // is freed.
    const bool one = xcb_query_tree_children_length(tree) == 1;
    const xcb_window_t xephyr = one ? xcb_query_tree_children(tree)[0] : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    if (!one)
        return false;
    // The values must stand in the order of their mask bits, width before height.
    const uint32_t values[] = { uint32_t(size.width()), uint32_t(size.height()) };
    xcb_configure_window(_pOuterConnection, xephyr, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // Sends the buffered request and waits until the outer server has handled it. roundTrip()
    // would not do, as it uses the inner connection.
    std::free(xcb_get_input_focus_reply(_pOuterConnection, xcb_get_input_focus(_pOuterConnection), nullptr));
    return true;
}

// Sizes 800x600 and 640x480 at depth 24 become "-screen 0 800x600x24 -screen 1 640x480x24". The
// root in use is then that of screen 0 until useScreen() picks another.
bool XServer::startScreens(const QVector<QSize> &sizes, int depth)
{
    QStringList arguments;
    for (int i = 0; i < sizes.size(); ++i)
        arguments << QStringLiteral("-screen") << QString::number(i)
                  << sizeText(sizes.at(i)) + QStringLiteral("x%1").arg(depth);
    arguments << QStringLiteral("-dpi") << QStringLiteral("96") << QStringLiteral("-nolisten") << QStringLiteral("tcp")
              << QStringLiteral("-terminate");
    // At other depths the pixel format check is skipped, since it would refuse the server.
    return launch(_xvfb, QStringLiteral(LUMIVANE_E2E_XVFB), arguments, QProcessEnvironment::systemEnvironment())
        && connectTo(_sDisplay, depth == 24);
}

bool XServer::useScreen(int number)
{
    // The iterator's rem counts the screens left, the current one included. With two screens,
    // number 1 stops at rem 1 and is accepted, while number 2 runs down to rem 0 and is refused. A
    // negative number skips the loop, so it needs its own test. On failure the old root stays in
    // use.
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(_pConnection));
    for (int i = 0; screen.rem && i < number; ++i)
        xcb_screen_next(&screen);
    if (!screen.rem || number < 0)
        return false;
    _iRoot = screen.data->root;
    return true;
}

bool XServer::launch(QProcess &server, const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment)
{
    // The server writes its display number to stdout once it accepts clients.
    server.setProcessEnvironment(environment);
    // Descriptor 1 is the server's stdout, which QProcess reads through a pipe.
    server.start(program, QStringList{ QStringLiteral("-displayfd"), QStringLiteral("1") } + arguments);
    if (!server.waitForStarted(Timeout)) {
        _sError = QStringLiteral("%1 did not start: %2").arg(program, server.errorString());
        return false;
    }
    // One deadline covers the whole loop, so output arriving in pieces does not start the wait
    // anew.
    const QDeadlineTimer deadline(Timeout);
    // Waiting for a whole line keeps a number such as 12 from being read as 1. The wait also fails
    // when the server exits, so an early death is reported without using up the timeout.
    while (!server.canReadLine()) {
        if (deadline.hasExpired() || !server.waitForReadyRead(int(deadline.remainingTime()))) {
            _sError = QStringLiteral("%1 gave no display number: %2")
                          .arg(program, QString::fromLocal8Bit(server.readAllStandardError()));
            return false;
        }
    }
    // A line "99\n" becomes the display ":99".
    _sDisplay = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
    return true;
}

bool XServer::connectTo(const QString &display, bool rgbScreen)
{
    // xcb_connect() returns an object even on failure, which is why the error is asked for
    // separately. It stays in the member in that case too, and the destructor releases it.
    _pConnection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(_pConnection)) {
        _sError = QStringLiteral("cannot connect to %1").arg(display);
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(_pConnection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    _iRoot = screen->root;
    // grab() reads 32-bit little-endian pixels of a 24-bit screen.
    if (rgbScreen && (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)) {
        _sError = QStringLiteral("the screen of %1 is not 24-bit little-endian").arg(display);
        return false;
    }
    return true;
}

// Asks the server each time, because the setup data xcb holds is from the moment of connecting and
// would miss a later resize.
QSize XServer::rootSize() const
{
    return geometry(_iRoot).size();
}

// The runtime directory belongs to this object and is removed with it, so programs given this
// environment should end before the XServer does.
QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : kDesktopVariables)
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), _sDisplay);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtimeDir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// The ids come in stacking order, bottom window first. A window that is already gone gives an
// empty list.
QVector<xcb_window_t> XServer::children(xcb_window_t window) const
{
    QVector<xcb_window_t> result;
    auto tree = reply(xcb_query_tree_reply(_pConnection, xcb_query_tree(_pConnection, window), nullptr));
    if (!tree)
        return result;
    const xcb_window_t *ids = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i)
        result.append(ids[i]);
    return result;
}

QVector<xcb_window_t> XServer::viewableTopLevels() const
{
    QVector<xcb_window_t> result;
    for (xcb_window_t window : children(_iRoot)) {
        if (isViewable(window))
            result.append(window);
    }
    return result;
}

// Viewable means mapped with all its ancestors mapped; the window may still be covered by others.
// One destroyed since it was listed counts as not viewable.
bool XServer::isViewable(xcb_window_t window) const
{
    auto attributes = reply(xcb_get_window_attributes_reply(
        _pConnection, xcb_get_window_attributes(_pConnection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The position is relative to the window's parent, so it is in root coordinates for children of
// the root. A failed request gives a null rectangle.
QRect XServer::geometry(xcb_window_t window) const
{
    auto g = reply(xcb_get_geometry_reply(_pConnection, xcb_get_geometry(_pConnection, window), nullptr));
    return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
}

// The 0 lets the server create an unknown name, so a valid atom does not show that any program
// uses it.
xcb_atom_t XServer::atom(const char *name) const
{
    auto a = reply(xcb_intern_atom_reply(
        _pConnection, xcb_intern_atom(_pConnection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool XServer::hasNetWmState(xcb_window_t window, const char *state) const
{
    auto property = reply(xcb_get_property_reply(
        _pConnection,
        xcb_get_property(_pConnection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    // A property that is not set has format 0, so it is refused here as well.
    if (!property || property->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(property.get()));
    // The length is in bytes and an atom takes four: 8 bytes are two states.
    const int count = xcb_get_property_value_length(property.get()) / 4;
    const xcb_atom_t wanted = atom(state);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

bool XServer::hasNoDecorations(xcb_window_t window) const
{
    // Motif hints: flags, functions, decorations, input mode, status.
    const xcb_atom_t hints = atom("_MOTIF_WM_HINTS");
    auto property = reply(xcb_get_property_reply(
        _pConnection, xcb_get_property(_pConnection, 0, window, hints, hints, 0, 5), nullptr));
    // Twelve bytes are three 32-bit fields, just enough to reach values[2].
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 12)
        return false;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
    const uint32_t decorationsGiven = 0x2;
    // A zero in the decorations field counts only if the flag says the field is set: {2, 0, 0}
    // means no decorations, while {0, 0, 0} says nothing about them.
    return (values[0] & decorationsGiven) && values[2] == 0;
}

// The area must lie within the root, or the server refuses the request and the result is a null
// image.
QImage XServer::grab(const QRect &area) const
{
    auto image = reply(xcb_get_image_reply(
        _pConnection,
        xcb_get_image(_pConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, _iRoot, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // Each pixel takes four bytes, so 100x50 needs 20000. Rows of 32-bit pixels have no padding,
    // which lets the loop below index by y * width + x.
    if (!image || xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4)
        return QImage();
    QImage result(area.size(), QImage::Format_RGB32);
    const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
    for (int y = 0; y < area.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000u | (pixels[y * area.width() + x] & 0xffffffu);
    }
    return result;
}

bool XServer::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(LUMIVANE_E2E_XDOTOOL), arguments);
    // A tool that cannot start or runs too long fails the first test, and a crash the second; the
    // exit code means something only after both.
    return tool.waitForFinished(Timeout) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
}

xcb_window_t XServer::waitForWindow(const QRect &wanted, int timeout) const
{
    xcb_window_t found = XCB_WINDOW_NONE;
    // qWaitFor() runs the test's event loop between tries, so the test's own widgets keep working
    // meanwhile.
    const bool appeared = QTest::qWaitFor(
        [&] {
            for (xcb_window_t window : viewableTopLevels()) {
                // The search goes on after a match, so of several equal windows the topmost is
                // returned.
                if (geometry(window) == wanted)
                    found = window;
            }
            return found != XCB_WINDOW_NONE;
        },
        timeout);
    return appeared ? found : xcb_window_t(XCB_WINDOW_NONE);
}

bool XServer::waitForChange(const QRect &area, int timeout) const
{
    // The comparison starts from the moment of the call; a change already drawn by then is not
    // seen.
    const QImage before = grab(area);
    return !before.isNull() && QTest::qWaitFor([&] { return grab(area) != before; }, timeout);
}

// Besides a window, the answer can be the protocol's special value for pointer root, or none.
xcb_window_t XServer::inputFocus() const
{
    xcb_get_input_focus_reply_t *reply
        = xcb_get_input_focus_reply(_pConnection, xcb_get_input_focus(_pConnection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

// The window must be viewable, or the server refuses; that error is not reported here. Should the
// window vanish later, the focus reverts to the pointer root.
void XServer::setInputFocus(xcb_window_t window) const
{
    xcb_set_input_focus(_pConnection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    roundTrip();
}

xcb_window_t XServer::createWindow(const QRect &geometry) const
{
    const xcb_window_t window = xcb_generate_id(_pConnection);
    xcb_create_window(_pConnection, XCB_COPY_FROM_PARENT, window, _iRoot, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(_pConnection, window);
    // After this, other clients can find the window, already mapped.
    roundTrip();
    return window;
}

// A server handles the requests of one connection in order, so the answer to this cheap one shows
// that those before it are done. Events sent before the answer are then in xcb's queue.
void XServer::roundTrip() const
{
    std::free(xcb_get_input_focus_reply(_pConnection, xcb_get_input_focus(_pConnection), nullptr));
}

// Watches the root in use now, so call useScreen() first. The round trip comes before the
// emptying, so that events from earlier maps are queued and thrown away too.
void XServer::watchMaps()
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(_pConnection, _iRoot, XCB_CW_EVENT_MASK, &mask);
    roundTrip();
    while (xcb_generic_event_t *event = xcb_poll_for_event(_pConnection))
        std::free(event);
    _vMapped.clear();
}

QVector<xcb_window_t> XServer::mappedSinceWatch()
{
    // Brings in the events the server has sent so far; polling alone could miss some still on
    // their way.
    roundTrip();
    while (xcb_generic_event_t *event = xcb_poll_for_event(_pConnection)) {
        // The top bit only marks events sent by another client, so it is masked off. Other events
        // and errors are dropped.
        if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
            _vMapped.append(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
        std::free(event);
    }
    // The list grows until the next watchMaps(): a second call returns the earlier windows again,
    // and a window mapped twice appears twice.
    return _vMapped;
}
