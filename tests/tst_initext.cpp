// SPDX-License-Identifier: MIT
// Ini text in memory, without files or a GUI: the line ends it is written
// with, that either form reads the same, the encodings editors save in,
// and keys in another letter case.
#include "settings/initext.h"

#include <QtTest>

// Runs the IniText functions on byte arrays held in memory and compares the outcome with tables of
// expected bytes, values and faults. Qt Test calls the _data partner of a slot first and then the
// slot once for each row, so the names and types given to addColumn must match the QFETCH lines.
// Enums travel through the tables as int and are cast back in the slot. The verdict of parse() and
// the values it read are separate columns where refused text can still yield values. The slots
// share only constants, so they don't depend on running in order.
class TestIniText : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void readsEitherLineEnd_data();
    void readsEitherLineEnd();
    void readsEditorEncodings_data();
    void readsEditorEncodings();
    void keyCase_data();
    void keyCase();
    void settingsText_data();
    void settingsText();
    void rewrite_data();
    void rewrite();
    void windowsRules_data();
    void windowsRules();
    void faultLine_data();
    void faultLine();
};

namespace {

// The order counts: format() is expected to write the lines in the order of these entries.
const IniText::Entries kEntries = { { QStringLiteral("Color1"), QStringLiteral("#000000") },
                                    { QStringLiteral("Fps"), QStringLiteral("25") } };

// text as UTF-16 of the given byte order, after its byte order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    // The bytes are put together by hand, so the byte order of the machine has no say: U+00E9
    // becomes E9 00 in little endian and 00 E9 in big endian. Code units are copied unchecked,
    // which lets a row carry a lone surrogate.
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        // The empty QByteArray in front makes + append bytes; low + high alone would add two
        // numbers. A zero byte is appended like the rest, which plain ASCII text needs for its
        // high bytes.
        bytes += littleEndian ? QByteArray() + low + high : QByteArray() + high + low;
    }
    return bytes;
}

// The keys are spelt as in the texts, so this map is compared only with what a KeyCase::Sensitive
// parse stores.
const IniText::Values kRedAt30 = { { QStringLiteral("Color1"), QStringLiteral("red") },
                                   { QStringLiteral("Fps"), QStringLiteral("30") } };

} // namespace

void TestIniText::format_data()
{
    QTest::addColumn<int>("lineEnd");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("line feeds, as on Linux") << int(IniText::LineEnd::Lf)
                                             << QByteArray("[General]\nColor1=#000000\nFps=25\n");
    QTest::newRow("carriage return and line feed, as on Windows")
        << int(IniText::LineEnd::CrLf) << QByteArray("[General]\r\nColor1=#000000\r\nFps=25\r\n");
}

void TestIniText::format()
{
    QFETCH(int, lineEnd);
    QFETCH(QByteArray, text);
    QCOMPARE(IniText::format(kEntries, IniText::LineEnd(lineEnd)), text);
    IniText::Values values;
    QVERIFY(IniText::parse(text, &values));
    // Read back as this platform reads its files.
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Color1"))), QStringLiteral("#000000"));
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Fps"))), QStringLiteral("25"));
    // The size rules out stray entries, such as the section header or a leftover of a line end
    // taken for a key.
    QCOMPARE(values.size(), 2);
}

void TestIniText::readsEitherLineEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("carriage returns only") << QByteArray("[General]\rColor1=red\rFps=30\r");
    // A reader that settled on the first line end it met, CR LF, would take Color1=red and Fps=30
    // for one line here.
    QTest::newRow("mixed in one file") << QByteArray("[General]\r\nColor1=red\nFps=30\r\n");
    QTest::newRow("no line end after the last value") << QByteArray("[General]\r\nColor1=red\r\nFps=30");
}

void TestIniText::readsEitherLineEnd()
{
    QFETCH(QByteArray, text);
    IniText::Values values;
    QVERIFY(IniText::parse(text, &values, IniText::KeyCase::Sensitive));
    // Comparing the whole map also shows that no carriage return stuck to a value: "red\r" would
    // fail.
    QCOMPARE(values, kRedAt30);
}

// What counts as a settings file: lines a reader passes over are fine,
// bytes that are no text and open section headers are not. The first line
// of a key counts, as in Windows' ini readers.
void TestIniText::settingsText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<IniText::Values>("values");
    QTest::newRow("a # comment and a stray word")
        << QByteArray("# mine\n[General]\nColor1=red\nnot a key\nFps=30\n") << true << kRedAt30;
    // Color1=red stands before any header and still belongs to General, so the later blue loses.
    // Fps=1 is in another section, and Fps=2 comes after 30 in a General section opened a second
    // time, which continues the first.
    QTest::newRow("duplicate keys: the first counts")
        << QByteArray("Color1=red\n[General]\nFps=30\nColor1=blue\n[Other]\nFps=1\n[General]\nFps=2\n") << true
        << kRedAt30;
    // Unknown keys of General are handed over too, while x from [Extra] is not: the map holds the
    // General section alone.
    QTest::newRow("other sections and keys") << QByteArray("[General]\nColor1=red\nNote=keep me\nFps=30\n[Extra]\nx=1\n")
                                             << true
                                             << IniText::Values { { QStringLiteral("Color1"), QStringLiteral("red") },
                                                                  { QStringLiteral("Note"), QStringLiteral("keep me") },
                                                                  { QStringLiteral("Fps"), QStringLiteral("30") } };
    // Tab, form feed and vertical tab count as text, unlike the 0x01 further down. The byte E9
    // before a line feed is not valid UTF-8, yet it doesn't make the file unreadable.
    QTest::newRow("tabs, form feeds, cp1252 letters")
        << QByteArray("\f; caf\xe9\n[General]\n\tColor1=red\n\v\nFps=30\n") << true << kRedAt30;
    QTest::newRow("empty") << QByteArray() << true << IniText::Values();
    QTest::newRow("NUL bytes") << QByteArray(64, '\0') << false << IniText::Values();
    // The length is passed because a plain C string would end at the NUL. The verdict is false
    // although both values were read, so a caller must look at the result and not only at the map.
    QTest::newRow("a NUL in a comment") << QByteArray("[General]\nColor1=red\n; \0\nFps=30\n", 31) << false
                                        << kRedAt30;
    QTest::newRow("a control character") << QByteArray("[General]\nColor1=red\x01\nFps=30\n") << false
                                         << IniText::Values { { QStringLiteral("Color1"), QStringLiteral("red\x01") },
                                                              { QStringLiteral("Fps"), QStringLiteral("30") } };
    QTest::newRow("a section left open") << QByteArray("[General]\nColor1=red\nFps=30\n[Other\n") << false
                                         << kRedAt30;
}

void TestIniText::settingsText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, settings);
    QFETCH(IniText::Values, values);
    IniText::Values read;
    // parse() has to run before the map is compared. The map is checked for refused text too, as
    // it keeps what could be read.
    QCOMPARE(IniText::parse(text, &read, IniText::KeyCase::Sensitive), settings);
    QCOMPARE(read, values);
}

// Saving sets the four keys in the file as it is: each key's first line
// takes the new value, missing keys join General, and every other byte of
// every other line stays; the text comes out as UTF-8 with the line end
// asked for.
void TestIniText::rewrite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("keyCase");
    QTest::addColumn<QByteArray>("rewritten"); // with LF line ends
    const int sensitive = int(IniText::KeyCase::Sensitive);
    const int insensitive = int(IniText::KeyCase::Insensitive);
    // Serves twice: as the text made from nothing, and as input that already holds the values and
    // must come out unchanged.
    const QByteArray saved("[General]\nColor1=#ff0000\nFps=25\n");
    QTest::newRow("no file") << QByteArray() << sensitive << saved;
    QTest::newRow("as saved") << saved << sensitive << saved;
    // The commented Fps=1 and the Color1 of [Extra] must not be mistaken for the keys to set; only
    // blue and 9 are replaced.
    QTest::newRow("comments, unknown keys, another section")
        << QByteArray("# mine\n[General]\nColor1=blue\nNote=keep me\n; Fps=1\nFps=9\n\n[Extra]\nColor1=x\n")
        << sensitive << QByteArray("# mine\n[General]\nColor1=#ff0000\nNote=keep me\n; Fps=1\nFps=25\n\n[Extra]\nColor1=x\n");
    // Only the characters of the value are exchanged. The indent, the two blanks after '=', the
    // three before the comment and the spelling COLOR1 stay, and the empty fps= is filled in place
    // instead of getting a second line.
    QTest::newRow("blanks, a comment after the value, the key's spelling")
        << QByteArray("[general]\n  COLOR1 =  blue   ; mine\nfps=\n") << insensitive
        << QByteArray("[general]\n  COLOR1 =  #ff0000   ; mine\nfps=25\n");
    QTest::newRow("exact keys: another spelling is another key")
        << QByteArray("[General]\ncolor1=blue\n") << sensitive
        << QByteArray("[General]\ncolor1=blue\nColor1=#ff0000\nFps=25\n");
    // Fps=3 belongs to [Extra] and doesn't count as present. The new line has to go above the
    // [Extra] header, or it would be read as a key of that section.
    QTest::newRow("a missing key joins the end of General")
        << QByteArray("[General]\nColor1=blue\n[Extra]\nFps=3\n") << sensitive
        << QByteArray("[General]\nColor1=#ff0000\nFps=25\n[Extra]\nFps=3\n");
    // The keys at the top already form the General section, so Color1 joins them there and no
    // [General] header is written.
    QTest::newRow("keys before any section are General's")
        << QByteArray("Fps=3\n[Extra]\nx=1\n") << sensitive << QByteArray("Fps=25\nColor1=#ff0000\n[Extra]\nx=1\n");
    // The last line has no line end, so one must be added first; otherwise the new header would
    // become part of the value, as in blue[General].
    QTest::newRow("no General: a new one at the end")
        << QByteArray("; mine\n[Extra]\nColor1=blue") << sensitive
        << QByteArray("; mine\n[Extra]\nColor1=blue\n[General]\nColor1=#ff0000\nFps=25\n");
    // The reader takes the first line of a key, so that is the one to change; setting the last
    // would leave blue in force.
    QTest::newRow("duplicates: the first line changes, the others stay")
        << QByteArray("[General]\nColor1=blue\nColor1=green\nFps=1\n") << sensitive
        << QByteArray("[General]\nColor1=#ff0000\nColor1=green\nFps=25\n");
    // The unpaired quotes and the trailing backslash must not hide the lines after them. The
    // quoted "red" is replaced together with its quotes, while the comment behind it stays.
    QTest::newRow("quotes and backslashes on other lines, a quoted value")
        << QByteArray("# the 24\" monitor\n[General]\nNote=C:\\me\\\nColor1=\"red\" ; c\nFps=1\nNote=a\"\n")
        << sensitive << QByteArray("# the 24\" monitor\n[General]\nNote=C:\\me\\\nColor1=#ff0000 ; c\nFps=25\nNote=a\"\n");
    // CR LF counts as one line end, so the blank line stays a single one, and the last line gains
    // the end it lacked.
    QTest::newRow("any line ends in, one kind out")
        << QByteArray("; a\r\n; b\r; c\n[General]\r\nFps=1\r\n\r\nColor1=x") << sensitive
        << QByteArray("; a\n; b\n; c\n[General]\nFps=25\n\nColor1=#ff0000\n");
    QTest::newRow("UTF-8 with BOM: without") << QByteArray("\xef\xbb\xbf; caf\xc3\xa9\nColor1=x\n") << sensitive
                                            << QByteArray("; caf\xc3\xa9\nColor1=#ff0000\nFps=25\n");
    QTest::newRow("UTF-16 LE: UTF-8") << utf16(QStringLiteral("; caf\u00e9\r\nFps=1\r\n"), true) << sensitive
                                      << QByteArray("; caf\xc3\xa9\nFps=25\nColor1=#ff0000\n");
    // The lone E9 is kept as it is and not turned into C3 A9. With only a comment and no key
    // above, a [General] header is needed, unlike in the BOM row.
    QTest::newRow("cp1252 bytes stay") << QByteArray("; caf\xe9\n") << sensitive
                                       << QByteArray("; caf\xe9\n[General]\nColor1=#ff0000\nFps=25\n");
}

void TestIniText::rewrite()
{
    QFETCH(QByteArray, text);
    QFETCH(int, keyCase);
    QFETCH(QByteArray, rewritten);
    const IniText::Entries entries = { { QStringLiteral("Color1"), QStringLiteral("#ff0000") },
                                       { QStringLiteral("Fps"), QStringLiteral("25") } };
    const auto mode = IniText::KeyCase(keyCase);
    QCOMPARE(IniText::rewrite(text, entries, IniText::LineEnd::Lf, mode), rewritten);
    // replace() changes its object in place, so it works on a copy; rewritten is parsed again
    // below.
    QCOMPARE(IniText::rewrite(text, entries, IniText::LineEnd::CrLf, mode), QByteArray(rewritten).replace("\n", "\r\n"));
    // Read back, the entries are set and nothing else moved.
    IniText::Values before;
    IniText::Values after;
    IniText::parse(text, &before, mode);
    QVERIFY(IniText::parse(rewritten, &after, mode));
    // Turns the values of the input into a forecast of the result. The key goes through
    // lookupKey() with the same mode, so that the insert overwrites the entry read from a line
    // such as COLOR1 and doesn't add a second one.
    for (const auto &entry : entries)
        before.insert(IniText::lookupKey(entry.first, mode), entry.second);
    // Equal maps show that nothing was lost or added: blue, keep me and 9 must become #ff0000,
    // keep me and 25.
    QCOMPARE(after, before);
}

// Notepad's "UTF-8 with BOM" and "Unicode" files read as the plain file
// does; text that does not decode is no settings file, whatever could be
// read of it.
void TestIniText::readsEditorEncodings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<IniText::Values>("values");
    const QString plain = QStringLiteral("[General]\r\nColor1=red\r\nFps=30\r\n");
    QTest::newRow("UTF-8 with BOM") << "\xef\xbb\xbf" + plain.toUtf8() << true << kRedAt30;
    // The literal is split because a hex escape takes all hex digits that follow, and the C of
    // Color1 is one.
    QTest::newRow("UTF-8 with BOM, no section") << QByteArray("\xef\xbb\xbf" "Color1=red\nFps=30\n") << true << kRedAt30;
    QTest::newRow("UTF-16 LE with BOM") << utf16(plain, true) << true << kRedAt30;
    QTest::newRow("UTF-16 BE with BOM") << utf16(plain, false) << true << kRedAt30;
    // U+1F30A is the pair D83C DF0A, stored as 3C D8 0A DF. Text split into lines before decoding
    // would break at that 0A.
    QTest::newRow("UTF-16 LE, comment beyond the BMP")
        << utf16(QStringLiteral("; Wave \U0001F30A \u65E5\u672C\n") + plain, true) << true << kRedAt30;
    // The whole units before the stray byte are still decoded, so the values are there although
    // the text is refused.
    QTest::newRow("UTF-16 LE, odd last byte") << utf16(plain, true) + 'x' << false << kRedAt30;
    QTest::newRow("UTF-16 LE, lone surrogate")
        << utf16(QStringLiteral("; ") + QChar(0xd800) + QStringLiteral("\n") + plain, true) << false << kRedAt30;
    QTest::newRow("UTF-8 BOM, then a section left open")
        << QByteArray("\xef\xbb\xbf[General\nColor1=red\nFps=30\n") << false << kRedAt30;
    // What the BOM of UTF-16 starts need not be text, but what decodes
    // to letters without a key is a file without settings.
    QTest::newRow("binary after FF FE") << QByteArray("\xff\xfe\x00\x01\x02\x03\x89PNG\r\n", 12) << true
                                        << IniText::Values();
    // These bytes pair up to U+0000 and U+0002, which are control characters. In the row above
    // they pair up to U+0100, U+0302 and so on; even 0D 0A becomes the single character U+0A0D.
    QTest::newRow("control characters after FF FE") << QByteArray("\xff\xfe\x00\x00\x02\x00", 6) << false
                                                    << IniText::Values();
    QTest::newRow("3 bytes of odd UTF-16") << QByteArray("\xff\xfe" "C") << false << IniText::Values();
    // Away from the start the three bytes are no mark: each becomes a character of its own at the
    // front of the key, so there is no plain Color1 in the result.
    QTest::newRow("UTF-8 BOM inside, not at the start")
        << QByteArray("[General]\n\xef\xbb\xbf" "Color1=red\nFps=30\n") << true
        << IniText::Values { { QStringLiteral("\u00ef\u00bb\u00bf" "Color1"), QStringLiteral("red") },
                             { QStringLiteral("Fps"), QStringLiteral("30") } };
}

void TestIniText::readsEditorEncodings()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, wellFormed);
    QFETCH(IniText::Values, values);
    IniText::Values read;
    QCOMPARE(IniText::parse(text, &read, IniText::KeyCase::Sensitive), wellFormed);
    QCOMPARE(read, values);
}

// Windows' ini reader, and the toolkit's there, take keys and sections in
// any letter case; elsewhere the toolkit's keys are exact. The General
// section's name is matched without case everywhere, as the toolkit does.
void TestIniText::keyCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("keyCase");
    QTest::addColumn<QString>("color1"); // the value looked up as Color1
    QTest::addColumn<QString>("fps");
    const int sensitive = int(IniText::KeyCase::Sensitive);
    const int insensitive = int(IniText::KeyCase::Insensitive);
    const QByteArray lower("[general]\ncolor1=red\nfps=30\n");
    const QByteArray upper("[GENERAL]\nCOLOR1=red\nFPS=30\n");
    QTest::newRow("lower case, without regard to case") << lower << insensitive << "red" << "30";
    QTest::newRow("upper case, without regard to case") << upper << insensitive << "red" << "30";
    // The section is found in spite of its case, but its keys are not ours. A null string stands
    // for a key that is missing.
    QTest::newRow("lower case, exact") << lower << sensitive << QString() << QString();
    QTest::newRow("upper case, exact") << upper << sensitive << QString() << QString();
    QTest::newRow("[GENERAL], exact keys") << QByteArray("[GENERAL]\nColor1=red\nFps=30\n") << sensitive << "red" << "30";
    QTest::newRow("the first spelling wins")
        << QByteArray("[General]\nColor1=red\ncolor1=blue\nFps=30\n") << insensitive << "red" << "30";
    // The two rows differ in mode: here blue is expected because color1=red is stored under its
    // own name and doesn't compete.
    QTest::newRow("exact: each spelling a key of its own")
        << QByteArray("[General]\nColor1=blue\ncolor1=red\nFps=30\n") << sensitive << "blue" << "30";
    QTest::newRow("another section in any case")
        << QByteArray("[General]\nFps=30\n[other]\nColor1=red\n[OTHER]\nColor1=blue\n") << insensitive
        << QString() << "30";
}

void TestIniText::keyCase()
{
    QFETCH(QByteArray, text);
    QFETCH(int, keyCase);
    QFETCH(QString, color1);
    QFETCH(QString, fps);
    const auto mode = IniText::KeyCase(keyCase);
    IniText::Values values;
    QVERIFY(IniText::parse(text, &values, mode));
    // lookupKey() must be given the mode used for parsing, as the map is keyed by the form that
    // mode yields.
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Color1"), mode)), color1);
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Fps"), mode)), fps);
}

// Quotes and backslashes mean nothing to Windows' ini readers: one in a
// comment or in another key's value never reaches our keys, and a
// trailing backslash continues no line. Only a value quoted as a whole
// loses its quotes; the toolkit's encoded forms are plain text.
void TestIniText::windowsRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("color1"); // null: no Color1
    QTest::addColumn<QString>("fps");
    QTest::newRow("a quote in another key after ours")
        << QByteArray("[General]\r\nColor1=#ff0000\r\nFps=30\r\nNote=for the 24\" monitor\r\n") << "#ff0000" << "30";
    QTest::newRow("a quote in a comment before the section")
        << QByteArray("# settings for the 24\" monitor\n[General]\nColor1=#ff0000\nFps=30\n") << "#ff0000" << "30";
    // If the backslash joined the lines, Color1=#ff0000 would be swallowed as part of Note.
    QTest::newRow("a trailing backslash before ours")
        << QByteArray("[General]\r\nNote=C:\\Users\\me\\\r\nColor1=#ff0000\r\nFps=30\r\n") << "#ff0000" << "30";
    QTest::newRow("a trailing backslash in our value is a character")
        << QByteArray("Color1=red\\\nFps=30\n") << "red\\" << "30";
    // Inside the quotes ';' starts no comment, and the blanks at both ends survive; the comment
    // after the closing quote is dropped.
    QTest::newRow("quoted as a whole, blanks and ';' inside kept")
        << QByteArray("Color1=\" #ff0000; \"  ; mine\nFps=\"30\"\n") << " #ff0000; " << "30";
    QTest::newRow("a quote inside a value is a character")
        << QByteArray("Color1=re\"d\nFps=3\"0\n") << "re\"d" << "3\"0";
    QTest::newRow("a quote left open") << QByteArray("Color1=\"red\nFps=30\n") << "\"red" << "30";
    QTest::newRow("escapes, lists and stored forms are text")
        << QByteArray("Color1=\\x72ed\nFps=1, 2\nColor1=@String(red)\n") << "\\x72ed" << "1, 2";
    // %72 stands for r in percent encoding, so a decoding reader would see Color1 first and answer
    // red. Blue shows that the name is taken literally, and General/Fps likewise doesn't count as
    // Fps.
    QTest::newRow("encoded and grouped keys are other keys")
        << QByteArray("Colo%721=red\nGeneral/Fps=9\nColor1=blue\n") << "blue" << QString();
    QTest::newRow("';' at the start is a comment, '=' or not") << QByteArray(";Color1=red\nFps=30\n") << QString()
                                                                << "30";
}

void TestIniText::windowsRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, color1);
    QFETCH(QString, fps);
    IniText::Values values;
    QVERIFY(IniText::parse(text, &values, IniText::KeyCase::Sensitive));
    QCOMPARE(values.value(QStringLiteral("Color1")), color1);
    // QString compares null and empty as equal, so the line above can't tell a missing key from an
    // empty value; contains() can.
    QCOMPARE(values.contains(QStringLiteral("Color1")), !color1.isNull());
    QCOMPARE(values.value(QStringLiteral("Fps")), fps);
}

// What makes text no settings file, and the line that says so.
void TestIniText::faultLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("line");
    QTest::newRow("NUL bytes only") << QByteArray(16, '\0') << int(IniText::Fault::NotText) << 1;
    QTest::newRow("a control character on line 3, CR LF ends")
        << QByteArray("[General]\r\nColor1=red\r\nFps=3\x01\r\n") << int(IniText::Fault::NotText) << 3;
    QTest::newRow("the first of two faults") << QByteArray("a=1\n\n[Other\nb=\x02\n") << int(IniText::Fault::OpenSection)
                                             << 3;
    // An encoding fault concerns the text as a whole, so the line is 0; real lines count from 1.
    QTest::newRow("UTF-16 cut short") << QByteArray("\xff\xfe" "C") << int(IniText::Fault::BadEncoding) << 0;
}

void TestIniText::faultLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, fault);
    QFETCH(int, line);
    const IniText::Reading reading = IniText::read(text);
    QCOMPARE(int(reading.fault), fault);
    QCOMPARE(reading.faultLine, line);
}

// Sets up a QCoreApplication only, so the tests run without a display. The include below has to
// follow the class, since Q_OBJECT is used in a .cpp file and its moc code needs the definition.
QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
