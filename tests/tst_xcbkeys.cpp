// SPDX-License-Identifier: MIT
// The X11 key names of the mirrored windows, as the toolkit's own X11
// platform names them: letters by their upper case, Shift+Tab as Backtab,
// the keypad's digits as digits.
#include "platform/xcbkeys_x11.h"

#include <QtTest>

// Checks the two XcbKeys translations, from a keysym to a Qt key and from an X11 state mask to Qt
// modifiers, against tables of fixed pairs. The _data slots fill the tables, and the slots of the
// same names fetch one row at a time. Both functions are called with plain numbers, so the test
// itself opens no X connection.
class TestXcbKeys : public QObject
{
    Q_OBJECT

private slots:
    void qtKey_data();
    void qtKey();
    void modifiers_data();
    void modifiers();
};

void TestXcbKeys::qtKey_data()
{
    QTest::addColumn<uint>("keysym");
    QTest::addColumn<int>("key");
    // A value must have exactly its column's type, hence the u suffix and the int() around each Qt
    // key.
    QTest::newRow("a") << 0x61u << int(Qt::Key_A);
    QTest::newRow("A") << 0x41u << int(Qt::Key_A);
    QTest::newRow("2") << 0x32u << int(Qt::Key_2);
    QTest::newRow("space") << 0x20u << int(Qt::Key_Space);
    QTest::newRow("e acute") << 0xe9u << int(Qt::Key_Eacute);
    QTest::newRow("Escape") << 0xff1bu << int(Qt::Key_Escape);
    QTest::newRow("Tab") << 0xff09u << int(Qt::Key_Tab);
    QTest::newRow("ISO_Left_Tab") << 0xfe20u << int(Qt::Key_Backtab);
    QTest::newRow("Return") << 0xff0du << int(Qt::Key_Return);
    QTest::newRow("KP_Enter") << 0xff8du << int(Qt::Key_Enter);
    QTest::newRow("KP_0") << 0xffb0u << int(Qt::Key_0);
    QTest::newRow("KP_9") << 0xffb9u << int(Qt::Key_9);
    QTest::newRow("F1") << 0xffbeu << int(Qt::Key_F1);
    QTest::newRow("F12") << 0xffc9u << int(Qt::Key_F12);
    QTest::newRow("Left") << 0xff51u << int(Qt::Key_Left);
    QTest::newRow("Shift_R") << 0xffe2u << int(Qt::Key_Shift);
    QTest::newRow("Delete") << 0xffffu << int(Qt::Key_Delete);
    // Latin-1 keysyms equal their character codes, but 0x7f is a control character and must not
    // pass through as a key.
    QTest::newRow("DEL, not printable") << 0x7fu << int(Qt::Key_unknown);
    QTest::newRow("XF86AudioPlay, unknown") << 0x1008ff14u << int(Qt::Key_unknown);
    QTest::newRow("no keysym") << 0u << int(Qt::Key_unknown);
}

void TestXcbKeys::qtKey()
{
    QFETCH(uint, keysym);
    QFETCH(int, key);
    QCOMPARE(Platform::XcbKeys::qtKey(keysym), key);
}

void TestXcbKeys::modifiers_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("none") << 0u << Qt::KeyboardModifiers();
    QTest::newRow("Shift") << 0x1u << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Caps Lock alone") << 0x2u << Qt::KeyboardModifiers();
    // Control is bit 0x4 and Mod1, taken as Alt, is 0x8, together 0xc. Lock (0x2) and the button
    // bit 0x100 must add no modifier.
    QTest::newRow("Control+Alt") << 0xcu << (Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Super") << 0x40u << Qt::KeyboardModifiers(Qt::MetaModifier);
    QTest::newRow("a button held") << 0x100u << Qt::KeyboardModifiers();
}

void TestXcbKeys::modifiers()
{
    QFETCH(uint, state);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // An X11 state mask is 16 bits wide; every value in the table fits, so the cast loses nothing.
    QCOMPARE(Platform::XcbKeys::modifiers(std::uint16_t(state)), modifiers);
}

QTEST_GUILESS_MAIN(TestXcbKeys)
#include "tst_xcbkeys.moc"
