// SPDX-License-Identifier: MIT
// The saver window's marks on X11. X has no screen-saver-running flag of
// its own, so that state is only remembered.
#include "saverwindow.h"
#include "xcbconnection_x11.h"

#include <xcb/xcb.h>

namespace Platform {

namespace {

// This process's saver windows.
int s_iSaverWindows = 0;

} // namespace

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

void markSaverWindow(WindowHandle window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !fitsWindowId(window))
        return;
    // The window manager reads the state of a window as it is mapped; the
    // toolkit adds its own states (full screen) to the ones it finds there.
    const xcb_atom_t states[] = { internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                  internAtom(c, "_NET_WM_STATE_SKIP_PAGER") };
    if (states[0] == XCB_NONE || states[1] == XCB_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window), internAtom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
}

// X has no system commands of the kind a saver refuses.
bool refusedSystemCommand(const char *, void *)
{
    return false;
}

} // namespace Platform
