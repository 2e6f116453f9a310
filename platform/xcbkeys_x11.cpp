// SPDX-License-Identifier: MIT
#include "xcbkeys_x11.h"

#include <QChar>

#include <cstdlib>

namespace Platform {

namespace {

// Keysyms of the function keys (X11's keysymdef), with their Qt keys.
struct NamedKey
{
    std::uint32_t keysym;
    int key;
};
// qtKey() searches this table last, after the printable, keypad digit and function key ranges, so
// an entry inside one of those ranges would never be reached.
const NamedKey kNamedKeys[] = {
    { 0xff08, Qt::Key_Backspace }, { 0xff09, Qt::Key_Tab },      { 0xfe20, Qt::Key_Backtab },
    { 0xff0d, Qt::Key_Return },    { 0xff8d, Qt::Key_Enter },    { 0xff1b, Qt::Key_Escape },
    { 0xffff, Qt::Key_Delete },    { 0xff63, Qt::Key_Insert },   { 0xff50, Qt::Key_Home },
    { 0xff57, Qt::Key_End },       { 0xff55, Qt::Key_PageUp },   { 0xff56, Qt::Key_PageDown },
    { 0xff51, Qt::Key_Left },      { 0xff52, Qt::Key_Up },       { 0xff53, Qt::Key_Right },
    { 0xff54, Qt::Key_Down },      { 0xffe1, Qt::Key_Shift },    { 0xffe2, Qt::Key_Shift },
    { 0xffe3, Qt::Key_Control },   { 0xffe4, Qt::Key_Control },  { 0xffe9, Qt::Key_Alt },
    { 0xffea, Qt::Key_Alt },       { 0xffe7, Qt::Key_Meta },     { 0xffe8, Qt::Key_Meta },
    { 0xffeb, Qt::Key_Super_L },   { 0xffec, Qt::Key_Super_R },  { 0xffe5, Qt::Key_CapsLock },
    { 0xff7f, Qt::Key_NumLock },   { 0xff14, Qt::Key_ScrollLock }, { 0xff13, Qt::Key_Pause },
    { 0xff61, Qt::Key_Print },     { 0xff67, Qt::Key_Menu },
};
const std::uint32_t kF1 = 0xffbe;
const std::uint32_t kF35 = 0xffe0;
const std::uint32_t kKeypad0 = 0xffb0;
const std::uint32_t kKeypad9 = 0xffb9;
// Printable keysyms below this are Latin-1 code points.
const std::uint32_t kLatin1End = 0x100;
// Core modifier bits of a key or button event's state.
const std::uint16_t kShiftBit = 1u << 0;
const std::uint16_t kLockBit = 1u << 1;
const std::uint16_t kControlBit = 1u << 2;
// Shift, Lock and Control have fixed meanings in the X protocol; this bit is Mod1 and the next
// Mod4, which stand for Alt and Super only by common keyboard setup.
const std::uint16_t kAltBit = 1u << 3;
const std::uint16_t kMetaBit = 1u << 6;

} // namespace

// Fetches the server's whole keyboard table in one blocking request. Without a reply _vSyms stays
// empty, and key() then fills in nothing but the modifiers.
XcbKeys::XcbKeys(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    _iMinimum = setup->min_keycode;
    // Keycodes 8 to 255 give 248; the protocol allows none below 8, so the count fits in 8 bits.
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *mapping =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, _iMinimum, count), nullptr);
    if (!mapping)
        return;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    // The keysyms lie inside the reply, which is freed below, so they are copied out first.
    _vSyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    _iPerCode = mapping->keysyms_per_keycode;
    std::free(mapping);
}

XcbKeys::Key XcbKeys::key(xcb_keycode_t code, std::uint16_t state) const
{
    Key key;
    key.modifiers = modifiers(state);
    // The table is flat, with _iPerCode columns for each keycode: with a minimum of 8 and 7
    // columns, code 38 starts at 30 * 7 = 210. A code below the minimum wraps to a meaningless
    // index, which the next check rejects before it is used.
    const std::size_t first = std::size_t(code - _iMinimum) * std::size_t(_iPerCode);
    if (code < _iMinimum || _iPerCode == 0 || first >= _vSyms.size())
        return key;
    const bool shifted = (state & kShiftBit) != 0;
    std::uint32_t keysym = _vSyms[first];
    // The second column is the shifted one. A 0 there means no symbol, so the plain keysym stays
    // and a letter gets its upper case further down.
    if (shifted && _iPerCode > 1 && _vSyms[first + 1] != 0)
        keysym = _vSyms[first + 1];
    key.keysym = keysym;
    key.key = qtKey(keysym);
    if (key.key == Qt::Key_Tab && shifted)
        key.key = Qt::Key_Backtab;
    if (keysym >= kKeypad0 && keysym <= kKeypad9)
        key.modifiers |= Qt::KeypadModifier;
    if (keysym >= 0x20 && keysym < kLatin1End && keysym != 0x7f) {
        QChar character { char16_t(keysym) };
        // A letter with no shifted column of its own: Shift and Caps Lock
        // each turn it to upper case.
        if (character.isLetter() && (shifted != ((state & kLockBit) != 0)))
            character = character.toUpper();
        // With Control or Alt held the text stays empty, so a shortcut types no character; keysym
        // and key are still set.
        if (!(state & (kControlBit | kAltBit)))
            key.text = QString(character);
    } else if (key.key == Qt::Key_Return || key.key == Qt::Key_Enter) {
        key.text = QStringLiteral("\r");
    } else if (key.key == Qt::Key_Escape) {
        key.text = QString(QChar(0x1b));
    }
    return key;
}

// Qt numbers its letter keys by their upper-case code, so keysym 0x61 ("a") becomes 0x41,
// Qt::Key_A, whether or not Shift is held.
int XcbKeys::qtKey(std::uint32_t keysym)
{
    if (keysym >= 0x20 && keysym < kLatin1End && keysym != 0x7f)
        return QChar(char16_t(keysym)).toUpper().unicode();
    // Keysym 0xffb5 becomes Qt::Key_5, the same as the main row's digit; the KeypadModifier set in
    // key() is what tells them apart.
    if (keysym >= kKeypad0 && keysym <= kKeypad9)
        return int(Qt::Key_0 + (keysym - kKeypad0));
    // Both ranges run without gaps, so an offset is enough: 0xffc2 is 4 past kF1 and gives
    // Qt::Key_F5.
    if (keysym >= kF1 && keysym <= kF35)
        return int(Qt::Key_F1 + (keysym - kF1));
    for (const NamedKey &named : kNamedKeys) {
        if (named.keysym == keysym)
            return named.key;
    }
    return Qt::Key_unknown;
}

// Caps Lock is left out because Qt has no modifier for it; key() tests kLockBit itself.
Qt::KeyboardModifiers XcbKeys::modifiers(std::uint16_t state)
{
    Qt::KeyboardModifiers result;
    if (state & kShiftBit)
        result |= Qt::ShiftModifier;
    if (state & kControlBit)
        result |= Qt::ControlModifier;
    if (state & kAltBit)
        result |= Qt::AltModifier;
    if (state & kMetaBit)
        result |= Qt::MetaModifier;
    return result;
}

} // namespace Platform
