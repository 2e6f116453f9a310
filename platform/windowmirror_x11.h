// SPDX-License-Identifier: MIT
#pragma once

#include "socketput_x11.h"
#include "xcbkeys_x11.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace Platform {

// Shows the toolkit's top-level widgets on an X display the toolkit itself
// does not use, for a process that can start no thread: Qt's X11 platform
// reads its connection on a thread of its own, and without one no input
// would ever reach a window. The toolkit then runs on its offscreen
// platform; each top-level widget shown gets an X window of ours, its
// pixels are put there after it paints, and the window's key, button and
// motion events are handed to it, all on the main thread.
class WindowMirror : public QObject
{
public:
    // The mirror of the display (null: DISPLAY), owned by parent; null with
    // why set where the display cannot be opened or takes no RGB32 pixels.
    static WindowMirror *open(const char *display, QObject *parent, std::string *why);
    ~WindowMirror() override;

    // The application's mirror, where its windows are mirrored; else null.
    static WindowMirror *instance();
    xcb_connection_t *connection() const { return _c; }
    // Makes the widget whose native window is child, once shown, a child
    // window of host, a window of another program; false where host is no
    // window.
    bool embed(WId child, xcb_window_t host);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Mirror
    {
        QPointer<QWidget> widget;
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_gcontext_t gc = 0;
        std::unique_ptr<SocketPut> put;
        bool mapped = false;
        bool dirty = true;
        // Inside another program's window, which has the focus to give.
        bool embedded = false;
    };

    WindowMirror(xcb_connection_t *c, xcb_screen_t *screen, QObject *parent);

    void show(QWidget *widget);
    void describe(const Mirror &mirror);
    void hide(const QWidget *widget);
    void forget(xcb_window_t window);
    void name(const Mirror &mirror);
    void setCursor(const Mirror &mirror);
    void place(const Mirror &mirror);
    void focus(const Mirror &mirror);
    Mirror *mirrorOf(const QWidget *widget);
    Mirror *mirrorOf(xcb_window_t window);
    // The top-level widget that takes the X window's input, where it has a
    // window of the toolkit's to take it through; or null.
    QWidget *inputWidget(xcb_window_t window);

    void queuePush();
    void push();
    void readEvents();
    void handle(const xcb_generic_event_t *event);
    void handleKey(const xcb_key_press_event_t *event);
    void handleButton(const xcb_button_press_event_t *event);
    void handleMotion(const xcb_motion_notify_event_t *event);
    void handleConfigure(const xcb_configure_notify_event_t *event, bool fromWindowManager);
    void handleClientMessage(const xcb_client_message_event_t *event);

    QRect screenArea() const;
    xcb_atom_t atom(const char *name) const;

    xcb_connection_t *_c;
    xcb_screen_t *_pScreen;
    XcbKeys _keys;
    QSocketNotifier *_pNotifier = nullptr;
    std::vector<std::unique_ptr<Mirror>> _vMirrors;
    xcb_cursor_t _iBlankCursor = 0;
    bool _bPushQueued = false;
    xcb_atom_t _iProtocols;
    xcb_atom_t _iDeleteWindow;
    WId _iEmbeddedChild = 0;
    xcb_window_t _iHost = XCB_WINDOW_NONE;

    static QPointer<WindowMirror> s_pMirror;
};

} // namespace Platform
