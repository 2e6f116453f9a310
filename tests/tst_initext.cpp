// SPDX-License-Identifier: MIT
// Ini text in memory, without files or a GUI: the line ends it is written
// with, that either form reads the same, the encodings editors save in,
// and keys in another letter case.
#include "effect/initext.h"

#include <QtTest>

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
};

namespace {

const IniText::Entries kEntries = { { QStringLiteral("Color1"), QStringLiteral("#000000") },
                                    { QStringLiteral("Fps"), QStringLiteral("25") } };

// text as UTF-16 of the given byte order, after its byte order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray() + low + high : QByteArray() + high + low;
    }
    return bytes;
}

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
    QCOMPARE(values.size(), 2);
}

void TestIniText::readsEitherLineEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("carriage returns only") << QByteArray("[General]\rColor1=red\rFps=30\r");
    QTest::newRow("mixed in one file") << QByteArray("[General]\r\nColor1=red\nFps=30\r\n");
    QTest::newRow("no line end after the last value") << QByteArray("[General]\r\nColor1=red\r\nFps=30");
}

void TestIniText::readsEitherLineEnd()
{
    QFETCH(QByteArray, text);
    IniText::Values values;
    QVERIFY(IniText::parse(text, &values, IniText::KeyCase::Sensitive));
    QCOMPARE(values, kRedAt30);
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
    QTest::newRow("UTF-8 with BOM, no section") << QByteArray("\xef\xbb\xbf" "Color1=red\nFps=30\n") << true << kRedAt30;
    QTest::newRow("UTF-16 LE with BOM") << utf16(plain, true) << true << kRedAt30;
    QTest::newRow("UTF-16 BE with BOM") << utf16(plain, false) << true << kRedAt30;
    QTest::newRow("UTF-16 LE, comment beyond the BMP")
        << utf16(QStringLiteral("; Wave \U0001F30A \u65E5\u672C\n") + plain, true) << true << kRedAt30;
    QTest::newRow("UTF-16 LE, odd last byte") << utf16(plain, true) + 'x' << false << kRedAt30;
    QTest::newRow("UTF-16 LE, lone surrogate")
        << utf16(QStringLiteral("; ") + QChar(0xd800) + QStringLiteral("\n") + plain, true) << false << kRedAt30;
    QTest::newRow("UTF-8 BOM, then a section left open")
        << QByteArray("\xef\xbb\xbf[General\nColor1=red\nFps=30\n") << false << kRedAt30;
    // What the BOM of UTF-16 starts need not be text at all.
    QTest::newRow("binary after FF FE") << QByteArray("\xff\xfe\x00\x01\x02\x03\x89PNG\r\n", 12) << false
                                        << IniText::Values();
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
    QTest::newRow("lower case, exact") << lower << sensitive << QString() << QString();
    QTest::newRow("upper case, exact") << upper << sensitive << QString() << QString();
    QTest::newRow("[GENERAL], exact keys") << QByteArray("[GENERAL]\nColor1=red\nFps=30\n") << sensitive << "red" << "30";
    QTest::newRow("the last spelling wins")
        << QByteArray("[General]\nColor1=blue\ncolor1=red\nFps=30\n") << insensitive << "red" << "30";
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
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Color1"), mode)), color1);
    QCOMPARE(values.value(IniText::lookupKey(QStringLiteral("Fps"), mode)), fps);
}

QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
