// SPDX-License-Identifier: MIT
#pragma once

// The toolkit's X connection as the X11 files of the platform layer use it.

#include "nativewindow.h"

#include <xcb/xcb.h>

namespace Platform {

// The toolkit's X connection; null where the application does not run on
// xcb (offscreen in the tests).
xcb_connection_t *xcbConnection();
// Whether the handle can name an X window (a 32-bit id, not 0).
bool fitsWindowId(WindowHandle window);
// The atom of that name; XCB_ATOM_NONE where the server has none and
// onlyIfExists, or where it does not answer.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists = false);

} // namespace Platform
