// SPDX-License-Identifier: MIT
// The options of saver and preview mode: what each command line sets, what
// it leaves to the settings file, and which lines it says; and that the
// effect widget takes them over the file's values without writing them.
#include "app/runoptions.h"
#include "effect/qtlumivane.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QtTest>

#include <climits>

namespace {

// QColor's QRgb constructor ignores the top byte and makes the colour opaque, so rgb(0xff0000)
// compares equal to a colour read from "#ff0000".
QColor rgb(QRgb value)
{
    return QColor(value);
}

} // namespace

// Qt Test runs each slot once per row of the _data slot with the same name, and a slot without one
// just once. The tables hold inputs and expected results, the slots of the same name the checks.
class TestRunOptions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void widgetTakesOverrides();
    void windowNumber_data();
    void windowNumber();
    void request_data();
    void request();
    void helpListsModesAndOptions();
};

// Values are streamed into a row in the order of these columns and with exactly these types; Qt
// Test stops on an assertion when a type differs. An empty colour or a rate of 0 stands for an
// option that was not set.
void TestRunOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("color1");
    QTest::addColumn<QString>("color2");
    QTest::addColumn<QString>("color3");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("text");
    // One entry per expected problem line: a word it must hold.
    QTest::addColumn<QStringList>("problems");

    const QString none;
    QTest::newRow("nothing") << QStringList() << none << none << none << 0 << false << QStringList();
    // The rate comes from --rate, while --fps is a switch without a value that sets text. Six hex
    // digits pass without the number sign, as in 0000ff; the short form f00 is refused further
    // down.
    QTest::newRow("all, as xscreensaver writes them")
        << QStringList { QStringLiteral("--color1"), QStringLiteral("#ff0000"), QStringLiteral("--color2"),
                         QStringLiteral("lime"), QStringLiteral("--color3"), QStringLiteral("0000ff"),
                         QStringLiteral("--rate"), QStringLiteral("30"), QStringLiteral("--fps") }
        << QStringLiteral("#ff0000") << QStringLiteral("#00ff00") << QStringLiteral("#0000ff") << 30 << true
        << QStringList();
    QTest::newRow("one dash and =value")
        << QStringList { QStringLiteral("-color2=#123456"), QStringLiteral("-rate=100"), QStringLiteral("-fps") }
        << none << QStringLiteral("#123456") << none << 100 << true << QStringList();
    QTest::newRow("short hex, names in any case")
        << QStringList { QStringLiteral("--color1"), QStringLiteral("#f00"), QStringLiteral("--color3"),
                         QStringLiteral("White") }
        << QStringLiteral("#ff0000") << none << QStringLiteral("#ffffff") << 0 << false << QStringList();
    // This is the lower limit; the row with -rate=100 covers the upper one, and 9 and 101 below
    // are the nearest refused values.
    QTest::newRow("rate at the limits") << QStringList { QStringLiteral("--rate"), QStringLiteral("10") } << none
                                        << none << none << 10 << false << QStringList();
    QTest::newRow("the later one wins")
        << QStringList { QStringLiteral("--rate"), QStringLiteral("40"), QStringLiteral("--rate"), QStringLiteral("50") }
        << none << none << none << 50 << false << QStringList();

    // A refused rate leaves fps at 0 and gives exactly one line. For "-5" that means it counts as
    // the value of --rate: read as an option of its own, it would need a second line.
    for (const char *rate : { "9", "101", "0", "-5", "25.0", "3e1", "abc", "", "99999999999999999999", " 30" })
        QTest::newRow(qPrintable(QStringLiteral("bad rate '%1'").arg(QLatin1String(rate))))
            << QStringList { QStringLiteral("--rate"), QLatin1String(rate) } << none << none << none << 0 << false
            << QStringList { QStringLiteral("--rate") };
    // The toolkit would read some of these as another colour than meant:
    // with alpha, from the high digits of 9 or 12, transparent as black.
    for (const char *colour : { "notacolour", "#12345", "#gggggg", "12345g", "", "#", "#FF0000FF", "#80ffffff",
                                "transparent", "#123456789", "#ffff00000000", "f00", "rgb(255,0,0)", " #ff0000",
                                "light blue" })
        QTest::newRow(qPrintable(QStringLiteral("bad colour '%1'").arg(QLatin1String(colour))))
            << QStringList { QStringLiteral("--color2"), QLatin1String(colour), QStringLiteral("--color1"),
                             QStringLiteral("red") }
            << QStringLiteral("#ff0000") << none << none << 0 << false
            << QStringList { QStringLiteral("--color2: \"%1\" is not a colour").arg(QLatin1String(colour)) };

    // The switch before the incomplete option still takes effect.
    QTest::newRow("missing value at the end")
        << QStringList { QStringLiteral("--fps"), QStringLiteral("--color3") } << none << none << none << 0 << true
        << QStringList { QStringLiteral("needs a value") };
    // An option is not swallowed as the value of the one before it: --fps still sets text, and the
    // later -rate 20 still counts although the first --rate failed.
    QTest::newRow("missing value before another option")
        << QStringList { QStringLiteral("--rate"), QStringLiteral("--fps"), QStringLiteral("--color1"),
                         QStringLiteral("-rate"), QStringLiteral("20") }
        << none << none << none << 20 << true
        << QStringList { QStringLiteral("--rate"), QStringLiteral("--color1") };
    // The parser cannot know whether --speed takes a value, so "5" gets its own line as a stray
    // word. A switch given a value, --fps=1, is refused and leaves text false. The good --rate at
    // the end still applies.
    QTest::newRow("unknown options, stray words")
        << QStringList { QStringLiteral("--speed"), QStringLiteral("5"), QStringLiteral("--fps=1"),
                         QStringLiteral("color1"), QStringLiteral("--rate"), QStringLiteral("25") }
        << none << none << none << 25 << false
        << QStringList { QStringLiteral("--speed"), QStringLiteral("\"5\""), QStringLiteral("--fps"),
                         QStringLiteral("color1") };
}

void TestRunOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, color1);
    QFETCH(QString, color2);
    QFETCH(QString, color3);
    QFETCH(int, fps);
    QFETCH(bool, text);
    QFETCH(QStringList, problems);

    QStringList said;
    const Settings::Overrides overrides = RunOptions::parse(arguments, &said);
    // HexArgb keeps alpha in the comparison, so a colour read as half transparent would fail. An
    // invalid QColor, meaning not set, becomes the empty string that the table uses.
    const auto name = [](const QColor &c) { return c.isValid() ? c.name(QColor::HexArgb) : QString(); };
    // Brings the table's colour to the same form: "#ff0000" becomes "#ffff0000", and empty stays
    // empty.
    const auto expected = [](const QString &c) { return c.isEmpty() ? c : QColor(c).name(QColor::HexArgb); };
    QCOMPARE(name(overrides.colors[0]), expected(color1));
    QCOMPARE(name(overrides.colors[1]), expected(color2));
    QCOMPARE(name(overrides.colors[2]), expected(color3));
    QCOMPARE(overrides.fps, fps);
    QCOMPARE(overrides.text, text);
    // Must come before the loop, which indexes problems by the size of said; a failed QCOMPARE
    // returns from the slot.
    QCOMPARE(said.size(), problems.size());
    for (int i = 0; i < said.size(); ++i) {
        QVERIFY2(said.at(i).contains(problems.at(i)), qPrintable(said.at(i)));
        QVERIFY2(!said.at(i).contains(QLatin1Char('\n')), qPrintable(said.at(i)));
    }
}

// Options replace the file's values in the widget made with them,
// leave the rest to the file, and the file stays as it was.
void TestRunOptions::widgetTakesOverrides()
{
    // No two values are alike, so each check below shows which setting a value came from.
    const QByteArray file = "[General]\nColor1=#010203\nColor2=#040506\nColor3=#070809\nFps=40\n";
    writeIni(file);
    Settings::Overrides overrides;
    // Index 1 is Color2; the other two entries stay invalid and so leave their colours to the
    // file.
    overrides.colors[1] = rgb(0xff0000);
    overrides.fps = 90;
    overrides.text = true;
    {
        // The block destroys the widget before the file is read again, so a write on destruction
        // would be noticed too.
        QtLumivane widget(overrides);
        QCOMPARE(widget.color1(), rgb(0x010203));
        QCOMPARE(widget.color2(), rgb(0xff0000));
        QCOMPARE(widget.color3(), rgb(0x070809));
        QCOMPARE(widget.fps(), 90);
        QVERIFY(widget.text());
    }
    QCOMPARE(readIni(), file);

    // Without a file the options still apply over the defaults.
    QVERIFY(QFile::remove(iniPath()));
    {
        QtLumivane widget(overrides);
        QCOMPARE(widget.color1(), QColor(Qt::black));
        QCOMPARE(widget.color2(), rgb(0xff0000));
        QCOMPARE(widget.fps(), 90);
    }
    QVERIFY(!QFile::exists(iniPath()));
}

// Hosts write a window handle in decimal, signed or as the unsigned 32-bit
// value: both forms name the same handle.
void TestRunOptions::windowNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("number");
    QTest::newRow("small") << QStringLiteral("66212") << true << 66212;
    QTest::newRow("largest signed") << QStringLiteral("2147483647") << true << INT_MAX;
    // 2147483648 is 2^31, one above INT_MAX; the same 32 bits read as signed give INT_MIN.
    // Likewise 4294967295 gives -1.
    QTest::newRow("above it, unsigned") << QStringLiteral("2147483648") << true << INT_MIN;
    QTest::newRow("largest unsigned") << QStringLiteral("4294967295") << true << -1;
    QTest::newRow("minus one") << QStringLiteral("-1") << true << -1;
    QTest::newRow("smallest signed") << QStringLiteral("-2147483648") << true << INT_MIN;
    // Zero is refused with either sign, as are the first values past both ends, 4294967296 and
    // -2147483649.
    for (const char *bad : { "0", "-0", "4294967296", "-2147483649", "99999999999999999999", "", "abc", "12abc",
                             "0x1f", "1.5" })
        QTest::newRow(qPrintable(QStringLiteral("refused '%1'").arg(QLatin1String(bad))))
            << QString::fromLatin1(bad) << false << 0;
}

void TestRunOptions::windowNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, number);
    std::int32_t read = 0;
    QCOMPARE(RunOptions::windowNumber(QStringRef(&text), &read), accepted);
    // Checked for refused texts too: "12abc" must leave 0 behind, not the 12 it starts with.
    QCOMPARE(read, std::int32_t(number));
}

// Only the first argument's exact spelling asks a terminal for something;
// everything else stays a mode or the settings dialog.
void TestRunOptions::request_data()
{
    QTest::addColumn<QString>("argument");
    // The enum travels as int, a type QVariant knows without a metatype declaration.
    QTest::addColumn<int>("request");
    const int help = int(RunOptions::Request::Help);
    const int version = int(RunOptions::Request::Version);
    const int none = int(RunOptions::Request::None);
    QTest::newRow("--help") << QStringLiteral("--help") << help;
    QTest::newRow("-h") << QStringLiteral("-h") << help;
    QTest::newRow("-help") << QStringLiteral("-help") << help;
    QTest::newRow("--version") << QStringLiteral("--version") << version;
    // Near misses: other case, a value attached, extra letters or a leading space must not match.
    for (const char *other : { "/?", "--HELP", "-H", "--help=1", "--helpme", "--versions", "/s", "/c", "", " --help" })
        QTest::newRow(other) << QString::fromLatin1(other) << none;
}

void TestRunOptions::request()
{
    QFETCH(QString, argument);
    QFETCH(int, request);
    QCOMPARE(int(RunOptions::request(argument)), request);
}

// Every mode and every option the parser takes, in the help text.
void TestRunOptions::helpListsModesAndOptions()
{
    const QString help = RunOptions::helpText();
    const QStringList options { QStringLiteral("--color1"), QStringLiteral("--color2"), QStringLiteral("--color3"),
                                QStringLiteral("--rate"), QStringLiteral("--fps") };
    for (const QString &option : options) {
        // The spaces around the name tie the match to an entry of its own, not to a mention inside
        // a longer word.
        QVERIFY2(help.contains(QLatin1String("  ") + option + QLatin1Char(' ')), qPrintable(option));
        QStringList problems;
        // Without their values most of these options do give a problem line; only one that calls
        // the option unknown fails the test.
        RunOptions::parse({ option }, &problems);
        QVERIFY2(!problems.join(QLatin1Char(' ')).contains(QLatin1String("unknown")), qPrintable(option));
    }
    // The last entry is no mode but the range of --rate, the same limits the parse rows use.
    for (const char *mode : { "  /s ", "  /p HANDLE ", "  /c:HANDLE ", "10 to 100" })
        QVERIFY2(help.contains(QLatin1String(mode)), mode);
    QVERIFY(RunOptions::versionText().startsWith(QLatin1String("Lumivane ")));
}

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class
// definition.
LUMIVANE_TEST_MAIN(TestRunOptions)
#include "tst_runoptions.moc"
