// SPDX-License-Identifier: MIT
#include "xcbconnection_x11.h"

#include <QGuiApplication>
#include <QX11Info>

#include <cstdlib>
#include <cstring>

namespace Platform {

// Lends out the toolkit's connection on the xcb platform alone, range-checks window handles, and
// turns names into atoms by a blocking round trip to the server.
xcb_connection_t *xcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return QX11Info::connection();
}

bool fitsWindowId(WindowHandle window)
{
    return window != 0 && window <= 0xFFFFFFFFu;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // free() accepts null, so a failed request needs no branch of its own.
    std::free(reply);
    return atom;
}

} // namespace Platform
