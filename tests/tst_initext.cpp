// SPDX-License-Identifier: MIT
// Ini text in memory, without files or a GUI: the line ends it is written
// with, and that either form reads the same.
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
};

namespace {

const IniText::Entries kEntries = { { QStringLiteral("Color1"), QStringLiteral("#000000") },
                                    { QStringLiteral("Fps"), QStringLiteral("25") } };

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
    QCOMPARE(values.value(QStringLiteral("Color1")), QStringLiteral("#000000"));
    QCOMPARE(values.value(QStringLiteral("Fps")), QStringLiteral("25"));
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
    QVERIFY(IniText::parse(text, &values));
    QCOMPARE(values, (IniText::Values { { QStringLiteral("Color1"), QStringLiteral("red") },
                                        { QStringLiteral("Fps"), QStringLiteral("30") } }));
}

QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
