// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

namespace Platform {

// Key presses of the X server's core keyboard as the toolkit names them,
// read without the toolkit's X11 platform: the keyboard mapping asked for
// once, its first two columns (plain and shifted), the keys a dialog and a
// saver are used with.
class XcbKeys
{
public:
    struct Key
    {
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::uint32_t keysym = 0;
    };

    // Asks the server for its keyboard mapping; an empty map where it gives
    // none, which names every key Qt::Key_unknown.
    explicit XcbKeys(xcb_connection_t *c);

    Key key(xcb_keycode_t code, std::uint16_t state) const;

    // The toolkit's key for a keysym (Qt::Key_unknown for one it has none
    // for) and the modifiers that core state bits stand for.
    static int qtKey(std::uint32_t keysym);
    static Qt::KeyboardModifiers modifiers(std::uint16_t state);

private:
    xcb_keycode_t _iMinimum = 0;
    int _iPerCode = 0;
    std::vector<std::uint32_t> _vSyms;
};

} // namespace Platform
