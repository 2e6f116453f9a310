// SPDX-License-Identifier: MIT
#include "windowmirror_x11.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace Platform {

namespace {

// Gives each top-level widget shown in the application an X window of its own and keeps the two in
// step. An event filter on the application turns show, hide, move, title, cursor and activation
// events into X requests, and paints into a queued push() of the backing store's image. The other
// way, readEvents() takes X events off the connection and handle() turns them into Qt events or
// calls on the widget. Both directions find their partner in _vMirrors, by widget or by window id.
// A widget to be placed in a foreign host must be named to embed() before it is shown.
const std::uint32_t kEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS
    | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE
    | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
// A synthetic event, such as the window manager's ConfigureNotify in root
// coordinates, has this bit set in its type.
const std::uint8_t kSentEvent = 0x80;
// One step of a wheel, in eighths of a degree.
const int kWheelStep = 120;
// Core buttons 4 to 7 are the wheel's steps: up, down, left, right.
const xcb_button_t kWheelUp = 4;
const xcb_button_t kWheelRight = 7;

// Buttons 4 to 7 give NoButton here because handleButton() has already taken them as wheel steps.
Qt::MouseButton buttonOf(xcb_button_t detail)
{
    switch (detail) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::MiddleButton;
    case 3:
        return Qt::RightButton;
    case 8:
        return Qt::BackButton;
    case 9:
        return Qt::ForwardButton;
    default:
        return Qt::NoButton;
    }
}

// The state of a core event has bits for buttons 1 to 5 only, so a held back or forward button
// cannot show up here. A state of 0x500, for example, is 0x100 and 0x400: left and right.
Qt::MouseButtons buttonsOf(std::uint16_t state)
{
    Qt::MouseButtons buttons;
    if (state & XCB_BUTTON_MASK_1)
        buttons |= Qt::LeftButton;
    if (state & XCB_BUTTON_MASK_2)
        buttons |= Qt::MiddleButton;
    if (state & XCB_BUTTON_MASK_3)
        buttons |= Qt::RightButton;
    return buttons;
}

// Popups and tooltips keep the place the toolkit gave them, bypass the window manager and do not
// take the focus.
bool isPopup(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

QPointer<WindowMirror> WindowMirror::s_pMirror;

// On failure this returns null, fills in why and has closed the connection. On success the new
// mirror owns the connection and closes it in its destructor.
WindowMirror *WindowMirror::open(const char *display, QObject *parent, std::string *why)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed connection still has to be released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        *why = "the X display does not answer";
        return nullptr;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display's name may choose a screen: ":0.1" gives number 1 and so one step. Running out
    // of screens ends the walk with rem at 0, which the next check refuses.
    for (int i = 0; i < screenNumber && screen.rem; ++i)
        xcb_screen_next(&screen);
    if (!screen.rem || screen.data->root_depth != kRgb32Depth || !SocketPut::serverStoresRgb32(c)) {
        xcb_disconnect(c);
        *why = "the X display takes no 32-bit pixels as they are";
        return nullptr;
    }
    return new WindowMirror(c, screen.data, parent);
}

WindowMirror::WindowMirror(xcb_connection_t *c, xcb_screen_t *screen, QObject *parent)
    : QObject(parent)
    , _c(c)
    , _pScreen(screen)
    , _keys(c)
    , _iProtocols(atom("WM_PROTOCOLS"))
    , _iDeleteWindow(atom("WM_DELETE_WINDOW"))
{
    // An empty cursor for the windows of widgets that hide theirs: a
    // one-pixel bitmap cleared, as source and as mask.
    const xcb_pixmap_t bitmap = xcb_generate_id(_c);
    xcb_create_pixmap(_c, 1, bitmap, _pScreen->root, 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(_c);
    const std::uint32_t zero = 0;
    // A new pixmap's contents are undefined, so the single pixel is filled with 0. As the mask it
    // then leaves no pixel of the cursor to draw.
    xcb_create_gc(_c, clear, bitmap, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t pixel { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(_c, bitmap, clear, 1, &pixel);
    xcb_free_gc(_c, clear);
    _iBlankCursor = xcb_generate_id(_c);
    xcb_create_cursor(_c, _iBlankCursor, bitmap, bitmap, 0, 0, 0, 0, 0, 0, 0, 0);
    // The server keeps what the cursor needs, so the bitmap can go at once.
    xcb_free_pixmap(_c, bitmap);

    // The toolkit's pointer starts where the real one is, so that the first
    // move is measured from there.
    xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(_c, xcb_query_pointer(_c, _pScreen->root), nullptr);
    if (pointer)
        QCursor::setPos(pointer->root_x, pointer->root_y);
    std::free(pointer);

    _pNotifier = new QSocketNotifier(xcb_get_file_descriptor(_c), QSocketNotifier::Read, this);
    connect(_pNotifier, &QSocketNotifier::activated, this, &WindowMirror::readEvents);
    // Events that came in along with a reply wait in the connection's own
    // queue, where no notifier sees them.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WindowMirror::readEvents);
    // On the application object the filter sees the events of widgets made later too, with no need
    // to register each one.
    qApp->installEventFilter(this);
    xcb_flush(_c);
    s_pMirror = this;
}

WindowMirror *WindowMirror::instance()
{
    return s_pMirror;
}

// Only notes the pair: the window itself is made inside host when show() meets the child. A host
// that does not exist or cannot be drawn in is refused, and an earlier pair then stays as it was.
bool WindowMirror::embed(WId child, xcb_window_t host)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(_c, xcb_get_window_attributes(_c, host), nullptr);
    const bool isWindow = attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    std::free(attributes);
    if (!isWindow)
        return false;
    _iEmbeddedChild = child;
    _iHost = host;
    return true;
}

WindowMirror::~WindowMirror()
{
    // The application object, which the filter is on, may be going already.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
    for (const auto &mirror : _vMirrors) {
        xcb_free_gc(_c, mirror->gc);
        xcb_destroy_window(_c, mirror->window);
    }
    // The mirrors hold SocketPut objects made on this connection, so they go before it is closed.
    _vMirrors.clear();
    xcb_free_cursor(_c, _iBlankCursor);
    xcb_disconnect(_c);
}

// Returns false on every path, so the widgets handle their events as usual. Qt has already stored
// a new geometry or title when it sends the matching event, which is why the handlers can read it
// from the widget.
bool WindowMirror::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Paint) {
        // A paint may be for a child widget, while the backing store and the mirror belong to its
        // top-level window.
        if (Mirror *mirror = mirrorOf(widget->window())) {
            mirror->dirty = true;
            queuePush();
        }
        return false;
    }
    if (!widget->isWindow())
        return false;
    if (event->type() == QEvent::Show) {
        show(widget);
        return false;
    }
    if (event->type() == QEvent::Hide) {
        hide(widget);
        return false;
    }
    // Changes made before the window is shown have no mirror to go to; show() reads the state they
    // led to.
    Mirror *mirror = mirrorOf(widget);
    if (!mirror)
        return false;
    switch (event->type()) {
    // Correcting the geometry brings a new Move or Resize here; by then it equals the screen's, so
    // that one goes on to place().
    case QEvent::Move:
    case QEvent::Resize:
        // The offscreen platform makes a full-screen window as large as its
        // own screen, after the window is shown.
        if (widget->isFullScreen() && widget->geometry() != screenArea())
            widget->setGeometry(screenArea());
        else
            place(*mirror);
        break;
    case QEvent::WindowTitleChange:
        name(*mirror);
        break;
    case QEvent::CursorChange:
        setCursor(*mirror);
        break;
    case QEvent::WindowActivate:
        focus(*mirror);
        break;
    default:
        break;
    }
    return false;
}

// A window is made anew at each showing, since hide() destroys it. The mirror enters _vMirrors
// last, so the moves made on the way are not sent to the server one by one.
void WindowMirror::show(QWidget *widget)
{
    if (mirrorOf(widget))
        return;
    // internalWinId() only looks, where winId() would create a native window. The test for 0 keeps
    // a widget without an id from passing as the embedded one while none is set.
    const bool embedded = _iEmbeddedChild != 0 && widget->internalWinId() == _iEmbeddedChild;
    const QRect root = screenArea();
    if (embedded) {
        // Placed in its host as the toolkit placed it.
    } else if (widget->isFullScreen()) {
        // The whole X screen, whatever size the offscreen platform gave it.
        widget->setGeometry(root);
    } else if (!widget->parentWidget() && !isPopup(widget)) {
        // Centred on the X screen, as the toolkit centres a window with no
        // parent on its own screen.
        QRect centred = widget->frameGeometry();
        // On a 1920 by 1080 screen the centre is 959, 539, so a frame of 800 by 600 gets its top
        // left corner at 560, 240.
        centred.moveCenter(root.center());
        widget->move(centred.topLeft());
    }
    auto mirror = std::make_unique<Mirror>();
    mirror->widget = widget;
    mirror->window = xcb_generate_id(_c);
    mirror->embedded = embedded;
    const QRect geometry = widget->geometry();
    // The values must stand in the order of their mask bits, override-redirect before the event
    // mask. Override-redirect keeps the window manager from framing or placing a popup.
    const std::uint32_t values[] = { isPopup(widget) ? 1u : 0u, kEvents };
    xcb_create_window(_c, XCB_COPY_FROM_PARENT, mirror->window, embedded ? _iHost : _pScreen->root,
                      std::int16_t(geometry.x()),
                      std::int16_t(geometry.y()), std::uint16_t(std::max(1, geometry.width())),
                      std::uint16_t(std::max(1, geometry.height())), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      _pScreen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    mirror->gc = xcb_generate_id(_c);
    // With this on, copies made with the context could send back exposure events of their own,
    // which handle() does not use.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(_c, mirror->gc, mirror->window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    mirror->put = std::make_unique<SocketPut>(_c);

    if (!embedded)
        describe(*mirror);
    // The lambda keeps the id and not a pointer to the mirror, which may be gone long before the
    // widget is; forget() ignores an id it no longer finds.
    const xcb_window_t window = mirror->window;
    // A widget deleted while shown gets no hide event.
    connect(widget, &QObject::destroyed, this, [this, window] { forget(window); });
    // Mapping comes after describe() because a window manager reads the properties when it takes a
    // window on. Pixels wait for the MapNotify, as drawing into an unmapped window is lost.
    xcb_map_window(_c, window);
    xcb_flush(_c);
    _vMirrors.push_back(std::move(mirror));
}

// What the window manager reads of the window: its name, class, process,
// owner, state, and that it asks before it closes.
void WindowMirror::describe(const Mirror &mirror)
{
    const xcb_window_t window = mirror.window;
    const QWidget *widget = mirror.widget;
    xcb_change_property(_c, XCB_PROP_MODE_REPLACE, window, _iProtocols, XCB_ATOM_ATOM, 32, 1, &_iDeleteWindow);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // The property holds two strings, each closed by a zero byte: an executable "viewer" and an
    // application name "Viewer" make 14 bytes.
    const QByteArray windowClass = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit() + '\0'
        + QCoreApplication::applicationName().toLocal8Bit() + '\0';
    xcb_change_property(_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(windowClass.size()), windowClass.constData());
    // A client may write this state itself only before the window is mapped; afterwards it would
    // have to ask the window manager.
    if (widget->isFullScreen()) {
        const xcb_atom_t fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
        xcb_change_property(_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &fullScreen);
    }
    // Names the owner only if that has a window here, so that the window manager can keep a dialog
    // above it.
    if (QWidget *parent = widget->parentWidget()) {
        if (const Mirror *owner = mirrorOf(parent->window())) {
            xcb_change_property(_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &owner->window);
        }
    }
    name(mirror);
    setCursor(mirror);
}

void WindowMirror::hide(const QWidget *widget)
{
    if (const Mirror *mirror = mirrorOf(widget))
        forget(mirror->window);
}

// A widget hidden and later deleted leads here twice, from hide() and from its destroyed signal;
// the second time nothing is found. Events for the window still under way find no mirror either
// and are dropped.
void WindowMirror::forget(xcb_window_t window)
{
    const auto found =
        std::find_if(_vMirrors.begin(), _vMirrors.end(),
                     [window](const std::unique_ptr<Mirror> &mirror) { return mirror->window == window; });
    if (found == _vMirrors.end())
        return;
    xcb_free_gc(_c, (*found)->gc);
    xcb_destroy_window(_c, window);
    xcb_flush(_c);
    _vMirrors.erase(found);
}

// The title is set twice: Latin-1 for old window managers, where characters outside it are lost,
// and UTF-8 for those that read the newer property.
void WindowMirror::name(const Mirror &mirror)
{
    const QString title = mirror.widget->windowTitle();
    const QByteArray latin1 = title.toLatin1();
    xcb_change_property(_c, XCB_PROP_MODE_REPLACE, mirror.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(latin1.size()), latin1.constData());
    const QByteArray utf8 = title.toUtf8();
    xcb_change_property(_c, XCB_PROP_MODE_REPLACE, mirror.window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        std::uint32_t(utf8.size()), utf8.constData());
}

// Only the hidden cursor is carried over. For every other shape None is set, and the server then
// shows the parent window's cursor.
void WindowMirror::setCursor(const Mirror &mirror)
{
    const std::uint32_t cursor =
        mirror.widget->cursor().shape() == Qt::BlankCursor ? _iBlankCursor : std::uint32_t(XCB_CURSOR_NONE);
    xcb_change_window_attributes(_c, mirror.window, XCB_CW_CURSOR, &cursor);
}

void WindowMirror::place(const Mirror &mirror)
{
    const QRect geometry = mirror.widget->geometry();
    // A negative position survives the cast: -10 wraps to a large number whose low 16 bits the
    // server reads as -10 again. A width or height of 0 would be an error, hence the 1.
    const std::uint32_t values[] = { std::uint32_t(geometry.x()), std::uint32_t(geometry.y()),
                                     std::uint32_t(std::max(1, geometry.width())),
                                     std::uint32_t(std::max(1, geometry.height())) };
    xcb_configure_window(_c, mirror.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(_c);
}

// The server refuses the focus to a window that is not viewable, so nothing is asked before the
// MapNotify. An embedded window leaves stacking and focus to its host.
void WindowMirror::focus(const Mirror &mirror)
{
    if (!mirror.mapped || mirror.embedded || isPopup(mirror.widget))
        return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(_c, mirror.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(_c, XCB_INPUT_FOCUS_PARENT, mirror.window, XCB_CURRENT_TIME);
    xcb_flush(_c);
}

WindowMirror::Mirror *WindowMirror::mirrorOf(const QWidget *widget)
{
    for (const auto &mirror : _vMirrors) {
        if (mirror->widget == widget)
            return mirror.get();
    }
    return nullptr;
}

// Gives null also for a window whose widget is already gone, so callers that get a mirror may use
// its widget without a check.
WindowMirror::Mirror *WindowMirror::mirrorOf(xcb_window_t window)
{
    for (const auto &mirror : _vMirrors) {
        if (mirror->window == window)
            return mirror->widget ? mirror.get() : nullptr;
    }
    return nullptr;
}

// Input is sent to the widget's QWindow and not to the widget, so that Qt itself finds the child
// under the pointer or with the focus. Without that window there is nowhere to send it.
QWidget *WindowMirror::inputWidget(xcb_window_t window)
{
    Mirror *mirror = mirrorOf(window);
    return mirror && mirror->widget->windowHandle() ? mirror->widget.data() : nullptr;
}

void WindowMirror::queuePush()
{
    // Several paints and exposures before the event loop comes round share one push.
    if (_bPushQueued)
        return;
    _bPushQueued = true;
    // After the paint that asked for it has reached the backing store.
    QMetaObject::invokeMethod(this, &WindowMirror::push, Qt::QueuedConnection);
}

void WindowMirror::push()
{
    // Cleared before the work, so that a request from here on queues a push of its own.
    _bPushQueued = false;
    for (const auto &mirror : _vMirrors) {
        // A window skipped while unmapped stays dirty; its MapNotify queues the next push.
        if (!mirror->dirty || !mirror->mapped || !mirror->widget)
            continue;
        QBackingStore *store = mirror->widget->backingStore();
        QPaintDevice *device = store ? store->paintDevice() : nullptr;
        // The cast below holds only for a backing store that paints into a QImage.
        if (!device || device->devType() != QInternal::Image)
            continue;
        const QImage &image = *static_cast<const QImage *>(device);
        if (image.isNull())
            continue;
        mirror->dirty = false;
        // These two formats keep red, green and blue in the same bits of a 32-bit pixel and differ
        // only in the top byte, so they go out unconverted.
        if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
            mirror->put->put(image, mirror->window, mirror->gc);
        else
            mirror->put->put(image.convertToFormat(QImage::Format_RGB32), mirror->window, mirror->gc);
    }
    xcb_flush(_c);
}

// Runs both when the socket is readable and before the event loop sleeps, so it often finds
// nothing, which does no harm.
void WindowMirror::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(_c)) {
        handle(event);
        std::free(event);
    }
    // The poll gives null for a lost connection as for an empty queue, so the error is asked for
    // separately. Switching the notifier off stops a dead socket from waking the loop for good,
    // and its state keeps the message from being printed twice.
    if (xcb_connection_has_error(_c) && _pNotifier->isEnabled()) {
        _pNotifier->setEnabled(false);
        std::fprintf(stderr, "Lumivane: the connection to the X display was lost\n");
        QCoreApplication::exit(1);
    }
}

void WindowMirror::handle(const xcb_generic_event_t *event)
{
    // The mask lets a sent event share the case of a real one: a ConfigureNotify sent by the
    // window manager has type 150, and without the 128 it is 22. Errors have type 0 and end in the
    // default.
    switch (event->response_type & ~kSentEvent) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        handleKey(reinterpret_cast<const xcb_key_press_event_t *>(event));
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        handleButton(reinterpret_cast<const xcb_button_press_event_t *>(event));
        break;
    case XCB_MOTION_NOTIFY:
        handleMotion(reinterpret_cast<const xcb_motion_notify_event_t *>(event));
        break;
    case XCB_EXPOSE:
        if (Mirror *mirror = mirrorOf(reinterpret_cast<const xcb_expose_event_t *>(event)->window)) {
            mirror->dirty = true;
            queuePush();
        }
        break;
    case XCB_MAP_NOTIFY:
        if (Mirror *mirror = mirrorOf(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window)) {
            // Set before the activation below, because that can lead through WindowActivate to
            // focus(), which turns unmapped windows away. The direct call to focus() serves a
            // widget that was active already and gets no such event.
            mirror->mapped = true;
            mirror->dirty = true;
            queuePush();
            if (!isPopup(mirror->widget) && !mirror->embedded) {
                mirror->widget->activateWindow();
                focus(*mirror);
            }
        }
        break;
    case XCB_UNMAP_NOTIFY:
        // The widget is not hidden: a window manager unmaps a window to minimise it, and the
        // mirror must be there when it is mapped again.
        if (Mirror *mirror = mirrorOf(reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window))
            mirror->mapped = false;
        break;
    case XCB_CONFIGURE_NOTIFY:
        handleConfigure(reinterpret_cast<const xcb_configure_notify_event_t *>(event),
                        (event->response_type & kSentEvent) != 0);
        break;
    case XCB_FOCUS_IN: {
        const auto *focusIn = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        Mirror *mirror = mirrorOf(focusIn->event);
        // The pointer detail means that the window merely lies under the pointer while the focus
        // is elsewhere, so it does not activate the widget.
        if (mirror && focusIn->detail != XCB_NOTIFY_DETAIL_POINTER && !mirror->widget->isActiveWindow())
            mirror->widget->activateWindow();
        break;
    }
    case XCB_CLIENT_MESSAGE:
        handleClientMessage(reinterpret_cast<const xcb_client_message_event_t *>(event));
        break;
    default:
        break;
    }
}

void WindowMirror::handleKey(const xcb_key_press_event_t *event)
{
    QWidget *widget = inputWidget(event->event);
    if (!widget)
        return;
    const XcbKeys::Key key = _keys.key(event->detail, event->state);
    // Press and release events have the same layout, so one handler reads both and only the type
    // tells them apart.
    const QEvent::Type type =
        (event->response_type & ~kSentEvent) == XCB_KEY_PRESS ? QEvent::KeyPress : QEvent::KeyRelease;
    QKeyEvent keyEvent(type, key.key, key.modifiers, event->detail, key.keysym, event->state, key.text);
    QCoreApplication::sendEvent(widget->windowHandle(), &keyEvent);
}

void WindowMirror::handleButton(const xcb_button_press_event_t *event)
{
    QWidget *widget = inputWidget(event->event);
    if (!widget)
        return;
    const bool press = (event->response_type & ~kSentEvent) == XCB_BUTTON_PRESS;
    const QPoint local(event->event_x, event->event_y);
    const QPoint global = widget->mapToGlobal(local);
    const Qt::KeyboardModifiers modifiers = XcbKeys::modifiers(event->state);
    if (event->detail >= kWheelUp && event->detail <= kWheelRight) {
        // The server sends a press and a release for each wheel step; counting both would scroll
        // twice as far.
        if (!press)
            return;
        // Indexed from button 4: button 5 gives entry 1, which is 120 downwards, and button 6
        // entry 2, to the left.
        static const QPoint kSteps[] = { { 0, kWheelStep }, { 0, -kWheelStep }, { kWheelStep, 0 }, { -kWheelStep, 0 } };
        QWheelEvent wheel(local, global, QPoint(), kSteps[event->detail - kWheelUp], buttonsOf(event->state), modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget->windowHandle(), &wheel);
        return;
    }
    const Qt::MouseButton button = buttonOf(event->detail);
    // X gives the state as it was before the event, Qt wants it as it is after. A left press comes
    // with no button set and gains left; its release comes with left set and loses it.
    Qt::MouseButtons buttons = buttonsOf(event->state);
    if (press)
        buttons |= button;
    else
        buttons &= ~Qt::MouseButtons(button);
    QMouseEvent mouse(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, local, global, button,
                      buttons, modifiers);
    QCoreApplication::sendEvent(widget->windowHandle(), &mouse);
}

void WindowMirror::handleMotion(const xcb_motion_notify_event_t *event)
{
    QWidget *widget = inputWidget(event->event);
    if (!widget)
        return;
    const QPoint local(event->event_x, event->event_y);
    // A move changes no button, so the buttons held go only into the set.
    QMouseEvent mouse(QEvent::MouseMove, local, local, widget->mapToGlobal(local), Qt::NoButton,
                      buttonsOf(event->state), XcbKeys::modifiers(event->state));
    QCoreApplication::sendEvent(widget->windowHandle(), &mouse);
}

// A full-screen widget keeps the screen's geometry that eventFilter() holds it to, whatever the
// notice says.
void WindowMirror::handleConfigure(const xcb_configure_notify_event_t *event, bool fromWindowManager)
{
    Mirror *mirror = mirrorOf(event->window);
    if (!mirror || mirror->widget->isFullScreen())
        return;
    // Only the window manager's own notice gives the place on the screen;
    // the server's gives it within the manager's frame.
    QRect geometry = mirror->widget->geometry();
    if (fromWindowManager)
        geometry.moveTo(event->x, event->y);
    geometry.setSize(QSize(event->width, event->height));
    // Ends the echo: setGeometry() leads through place() to another notice from the server, which
    // then matches and changes nothing.
    if (geometry != mirror->widget->geometry())
        mirror->widget->setGeometry(geometry);
}

void WindowMirror::handleClientMessage(const xcb_client_message_event_t *event)
{
    Mirror *mirror = mirrorOf(event->window);
    // close() asks the widget, which may refuse; the X window goes only once the widget is really
    // hidden or deleted.
    if (mirror && event->type == _iProtocols && event->format == 32 && event->data.data32[0] == _iDeleteWindow)
        mirror->widget->close();
}

QRect WindowMirror::screenArea() const
{
    // The size comes from the data received on connecting, so a later change of the screen's
    // resolution does not show here.
    return QRect(0, 0, _pScreen->width_in_pixels, _pScreen->height_in_pixels);
}

// Waits for the server's answer at each call, and creates the atom if it is not there yet. A
// failed request gives XCB_ATOM_NONE.
xcb_atom_t WindowMirror::atom(const char *name) const
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(_c, xcb_intern_atom(_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

} // namespace Platform
