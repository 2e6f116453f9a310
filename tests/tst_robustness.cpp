// SPDX-License-Identifier: MIT
// Hostile inputs and long runs for the effect widget: thousands of damaged
// settings files, resize storms, the frame counter at its wrap, and saves
// that fail or are killed half-way. CTest runs this program from a
// temporary copy of its directory, and again under the sanitizers.
#include "effect/qtlumivane.h"
#include "effect/referencefield.h"
#include "settings/settingsfile.h"
#include "effect/wavefield.h"
#include "support/inifixture.h"
#include "support/permissionsenforced.h"
#include "support/testmain.h"
#include "support/widgetdriver.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What must hold after every resize, whatever came before.
bool sizeInvariantsHold(const QtLumivane &widget, QString *why)
{
    const QImage &image = *widget.image();
    const WaveField &field = widget.waveField();
    // A QImage cannot be 0 pixels in one direction only: an empty widget
    // has the null image.
    const bool empty = widget.width() <= 0 || widget.height() <= 0;
    const QSize expected = empty ? QSize(0, 0) : widget.size();
    if (image.size() != expected || (!empty && image.format() != QImage::Format_RGB32)) {
        *why = QStringLiteral("image %1x%2").arg(image.width()).arg(image.height());
        return false;
    }
    if (field.width() != widget.width() || field.height() != widget.height()) {
        *why = QStringLiteral("field %1x%2").arg(field.width()).arg(field.height());
        return false;
    }
    if (!empty && (!field.palette() || !field.columnX() || !field.rowY())) {
        *why = QStringLiteral("arrays missing");
        return false;
    }
    int next = 0;
    for (const auto &band : widget.bands()) {
        if (band.first != next || band.second < band.first) {
            *why = QStringLiteral("band %1..%2").arg(band.first).arg(band.second);
            return false;
        }
        next = band.second;
    }
    if (!widget.bands().isEmpty() && next != widget.height()) {
        *why = QStringLiteral("bands end at %1").arg(next);
        return false;
    }
    return true;
}

bool allOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0xFF)
                return false;
    }
    return true;
}

// --- Generated and mutated settings files --------------------------------

QByteArray randomBytes(QRandomGenerator &random, int length)
{
    QByteArray bytes(length, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray randomValue(QRandomGenerator &random)
{
    static const char *const samples[] = {
        "#000000", "#0000ff", "#FFF", "#12345", "#1234567", "#ffff00000000", "#zzzzzz",
        "red", "transparent", "notacolour", "#", "", "\"#ff0000\"", "@Variant(\\0\\0\\0\\x7f)",
        "@ByteArray(red)", "@Rect(1 2 3 4)", "0", "-1", "-2147483648", "2147483647",
        "2147483648", "99999999999999999999", "1e9", "0x10", " 25 ", "25abc", "+7", "\\x41",
        "a, b, c", "#ff0000, #00ff00", "%U4E2D", "\xff\xfe", "\xc3\x28" };
    switch (random.bounded(4)) {
    case 0:
        return samples[random.bounded(int(sizeof samples / sizeof *samples))];
    case 1:
        return QByteArray::number(qint64(random.generate64()) >> random.bounded(64));
    case 2:
        return QByteArray(random.bounded(1, 70000), 'f').prepend('#');
    default:
        return randomBytes(random, random.bounded(40));
    }
}

QByteArray generatedIni(QRandomGenerator &random)
{
    static const char *const keys[] = { "Color1", "Color2", "Color3", "Fps", "color1", "FPS",
                                        "General/Fps", "Other", "Color1 ", "%General" };
    static const char *const sections[] = { "[General]", "[Other]", "[general]", "[", "[%General]",
                                            "[General", "" };
    QByteArray ini;
    const int lines = random.bounded(12);
    for (int i = 0; i < lines; ++i) {
        if (random.bounded(5) == 0)
            ini += sections[random.bounded(int(sizeof sections / sizeof *sections))];
        else
            ini += keys[random.bounded(int(sizeof keys / sizeof *keys))] + QByteArray("=") + randomValue(random);
        ini += random.bounded(8) == 0 ? "\r\n" : "\n";
    }
    return ini;
}

QByteArray mutatedIni(QRandomGenerator &random)
{
    QByteArray ini("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");
    const int mutations = random.bounded(1, 6);
    for (int i = 0; i < mutations && !ini.isEmpty(); ++i) {
        const int at = random.bounded(ini.size());
        switch (random.bounded(5)) {
        case 0: // flip one byte
            ini[at] = char(random.bounded(256));
            break;
        case 1: // cut off the end
            ini.truncate(at);
            break;
        case 2: // insert junk
            ini.insert(at, randomBytes(random, random.bounded(1, 64)));
            break;
        case 3: // repeat a piece, which duplicates keys and sections
            ini.insert(at, ini.mid(random.bounded(ini.size()), random.bounded(1, 40)));
            break;
        default: // a very long line
            ini.insert(at, QByteArray(random.bounded(1000, 200000), char('0' + random.bounded(10))));
            break;
        }
    }
    return ini;
}

// What the widget can make of the values read: for each colour absent,
// unreadable, opaque or not, and a rate absent, unusable, or one that gives
// a timer interval or none.
QByteArray kindOfValues(const SettingsFile::Values &values)
{
    QByteArray kind;
    for (const char *key : { "Color1", "Color2", "Color3" }) {
        const QString name = QLatin1String(key);
        const QColor colour(values.value(name));
        kind += !values.contains(name) ? '-' : !colour.isValid() ? 'x' : colour.alpha() == 255 ? 'o' : 'a';
    }
    const QString fps = values.value(QStringLiteral("Fps"));
    bool number = false;
    const int rate = fps.toInt(&number);
    kind += fps.isNull() ? '-' : !number || rate < 1 ? 'n' : rate <= 1000 ? '1' : 'k';
    return kind;
}

// The widget that reads the settings file now is usable: a rate of at
// least 1 and the reference frame of the palette of the colours it holds.
void widgetIsUsable(const QString &context)
{
    QtLumivane widget;
    prepare(widget);
    QVERIFY2(widget.fps() >= 1, qPrintable(context));
    QVERIFY2(widget.interval() >= 0 && widget.interval() <= 1000, qPrintable(context));
    widget.resize(7, 5);
    QtLumivane::setFrameCounter(0);
    tick(widget);
    QString why;
    QVERIFY2(sizeInvariantsHold(widget, &why), qPrintable(context + QLatin1Char(' ') + why));
    QVERIFY2(allOpaque(*widget.image()), qPrintable(context));
    // Whatever was read, the palette is the gradient of the colours the
    // widget now holds (an unreadable colour keeps its default).
    const QImage expected = Reference::Field().frame(7, 5, 0, widget.color1(), widget.color2(), widget.color3());
    QVERIFY2(*widget.image() == expected, qPrintable(context));
}

// --- Saves that fail -----------------------------------------------------

// A file size limit makes every write past it fail, which stops a save at
// any byte we choose. SIGXFSZ is left as it is: the save itself must keep
// it from ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_saved); }

private:
    rlimit _saved = {};
};

const QByteArray kOldIni("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");

// A file the saver wrote completely: every key once, in order, and the
// values one save gave them (see settingssaver.cpp: colour n, n+1, n+2, Fps n % 1000 + 1).
bool isWholeSave(const QByteArray &contents)
{
    if (contents == kOldIni)
        return true;
    static const QRegularExpression whole(QStringLiteral(
        "\\A\\[General\\]\nColor1=#([0-9a-f]{6})\nColor2=#([0-9a-f]{6})\nColor3=#([0-9a-f]{6})\nFps=(\\d+)\n\\z"));
    const auto match = whole.match(QString::fromLatin1(contents));
    if (!match.hasMatch())
        return false;
    const uint n = match.captured(1).toUInt(nullptr, 16);
    return match.captured(2).toUInt(nullptr, 16) == ((n + 1) & 0xFFFFFF)
        && match.captured(3).toUInt(nullptr, 16) == ((n + 2) & 0xFFFFFF)
        && match.captured(4).toUInt() == n % 1000 + 1;
}

} // namespace

class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void damagedSettingsFilesGiveUsableState();
    void resizeStorm();
    void frameCounterWraps_data();
    void frameCounterWraps();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveOnFullDisk();
    void killedSaveLeavesWholeFile();

private:
    int _iFuzzedFiles = 0;
};

void TestRobustness::init()
{
    QtLumivane::setFrameCounter(0);
    QFile::remove(iniPath());
}

void TestRobustness::cleanup()
{
    chmod(QFile::encodeName(QCoreApplication::applicationDirPath()).constData(), 0755);
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    QDir(iniPath()).removeRecursively();
    QFile::remove(iniPath());
}

void TestRobustness::damagedSettingsFilesGiveUsableState()
{
    QRandomGenerator random(20240611);
    const int files = 3000;
    // A widget is built for the first few files of each kind of values
    // read; the others behave as those did, and are only parsed.
    const int kWidgetsPerKind = 3;
    QHash<QByteArray, int> widgetsOfKind;
    int widgets = 0;
    for (int i = 0; i < files; ++i) {
        const QByteArray ini = i % 2 ? mutatedIni(random) : generatedIni(random);
        writeIni(ini);
        const QString context = QStringLiteral("file %1: %2").arg(i).arg(QString::fromLatin1(ini.left(200).toPercentEncoding()));
        SettingsFile::Values values;
        const bool read = SettingsFile(QFile::encodeName(iniPath())).read(&values);
        int &ofKind = widgetsOfKind[read ? kindOfValues(values) : QByteArray("unread")];
        if (ofKind < kWidgetsPerKind) {
            ++ofKind;
            ++widgets;
            widgetIsUsable(context);
            if (QTest::currentTestFailed())
                return;
        }
        // Every settings file within the size bound reads as the toolkit's
        // own ini reader reads it where that agrees with Windows' readers:
        // the first line of a key counts (the toolkit takes the last), and
        // quotes, backslashes, lists and the toolkit's encoded keys and
        // values are Windows' plain characters, so files with those are
        // left out here; one that starts with a byte order mark is read as
        // its editor meant it, which the toolkit does not. A file the
        // toolkit reads without a fault is a settings file unless it holds
        // bytes that are no text.
        const bool marked = ini.startsWith("\xef\xbb\xbf") || ini.startsWith("\xff\xfe") || ini.startsWith("\xfe\xff");
        const bool toolkitOnly = std::any_of(ini.cbegin(), ini.cend(), [](char c) {
            return c == '"' || c == '\\' || c == ',' || c == '%' || c == '@';
        });
        const bool text = std::none_of(ini.cbegin(), ini.cend(), [](char c) {
            return uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r';
        });
        if (ini.size() <= SettingsFile::MaximumSize && !marked) {
            SettingsFile::Values parsed;
            const bool settings = IniText::parse(ini, &parsed);
            QVERIFY2(read == settings, qPrintable(context));
            QVERIFY2(!read || values == parsed, qPrintable(context));
            if (!toolkitOnly && text) {
                QSettings toolkit(iniPath(), QSettings::IniFormat);
                (void)toolkit.allKeys(); // the toolkit parses sections on demand
                const QString differs = keysDifferFromToolkit(ini, parsed, toolkit);
                QVERIFY2(differs.isEmpty(), qPrintable(context + differs));
                QVERIFY2(settings || toolkit.status() != QSettings::NoError, qPrintable(context));
            }
            // Saved over, only the four keys change.
            if (settings) {
                const SettingsFile::Entries saved = { { QStringLiteral("Color1"), QStringLiteral("#010203") },
                                                      { QStringLiteral("Fps"), QStringLiteral("7") } };
                SettingsFile::Values after;
                QVERIFY2(IniText::parse(IniText::rewrite(ini, saved), &after), qPrintable(context));
                for (const auto &entry : saved)
                    parsed.insert(IniText::lookupKey(entry.first), entry.second);
                QVERIFY2(after == parsed, qPrintable(context));
            }
        }
    }
    _iFuzzedFiles = files;
    qInfo("%d generated and mutated settings files read, %d of them by a widget (%d kinds of values)",
          _iFuzzedFiles, widgets, int(widgetsOfKind.size()));
}

void TestRobustness::resizeStorm()
{
    QRandomGenerator random(7);
    const QSize edges[] = { { 0, 0 }, { 0, 37 }, { 53, 0 }, { 1, 1 }, { 1, 2 }, { 2, 1 },
                            { 30000, 1 }, { 1, 30000 }, { 1501, 3 }, { 1500, 2 }, { 4099, 2 } };
    QtLumivane widget;
    prepare(widget);
    int resizes = 0;
    for (int step = 0; step < 1500; ++step) {
        switch (random.bounded(6)) {
        case 0:
        case 1: {
            const QSize size = random.bounded(3) == 0
                ? edges[random.bounded(int(sizeof edges / sizeof *edges))]
                : QSize(random.bounded(0, 320), random.bounded(0, 240));
            widget.resize(size);
            ++resizes;
            QString why;
            QVERIFY2(sizeInvariantsHold(widget, &why),
                     qPrintable(QStringLiteral("step %1, %2x%3: %4").arg(step).arg(size.width()).arg(size.height()).arg(why)));
            break;
        }
        case 2:
            tick(widget);
            break;
        case 3: {
            const QColor colour = random.bounded(10) == 0 ? QColor() : QColor::fromRgb(random.generate());
            switch (random.bounded(3)) {
            case 0: widget.setColor1(colour); break;
            case 1: widget.setColor2(colour); break;
            default: widget.setColor3(colour); break;
            }
            break;
        }
        case 4:
            widget.keyCommand(Qt::Key_0 + random.bounded(3));
            break;
        default:
            widget.keyCommand(random.bounded(2) ? Qt::Key_Space : Qt::Key_T);
            break;
        }
    }
    qInfo("%d resizes among 1500 steps", resizes);
}

void TestRobustness::frameCounterWraps_data()
{
    QTest::addColumn<int>("threadMode");
    QTest::newRow("main thread") << 0;
    QTest::newRow("two bands") << 1;
    QTest::newRow("ideal bands") << 2;
}

// Years of frames are not waited for: the counter is set just below its
// end and ticked through the wrap; every frame must match the reference.
void TestRobustness::frameCounterWraps()
{
    QFETCH(int, threadMode);
    QtLumivane widget;
    prepare(widget);
    widget.setThreadMode(threadMode);
    widget.resize(1600, 9); // wider than the coordinate range
    const int times[] = { INT_MAX - 1, INT_MAX, 0, 1 };
    QtLumivane::setFrameCounter(times[0]);
    for (const int time : times) {
        QCOMPARE(QtLumivane::frameCounter(), time);
        tick(widget);
        QVERIFY2(*widget.image() == Reference::Field().frame(1600, 9, time), qPrintable(QString::number(time)));
    }
    for (const int time : { 88000000, 88000001, 1 << 30, INT_MAX / 3 * 2 }) {
        QtLumivane::setFrameCounter(time);
        tick(widget);
        QVERIFY2(*widget.image() == Reference::Field().frame(1600, 9, time), qPrintable(QString::number(time)));
    }
}

void TestRobustness::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("byteLimit");
    // A writable file in a read-only folder is rewritten in place.
    QTest::newRow("read-only folder and file") << "folder" << -1;
    QTest::newRow("read-only file") << "file" << -1;
    QTest::newRow("folder in the file's place") << "directory" << -1;
    // Writes that stop at every stage of the temporary file.
    // The new file is 62 bytes long.
    for (const int bytes : { 0, 1, 10, 19, 40, 60, 61 })
        QTest::addRow("write stops after %d bytes", bytes) << "limit" << bytes;
}

void TestRobustness::failedSaveKeepsOldFile()
{
    QFETCH(QString, failure);
    QFETCH(int, byteLimit);
    if (failure == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(iniPath() + QStringLiteral("/inside")));
    } else {
        writeIni(kOldIni);
    }

    QtLumivane widget; // reads the old file, or a folder it cannot read
    QVERIFY(widget.fps() >= 1);
    widget.setColor1(Qt::red);
    widget.setFps(77);
    bool saved = true;
    if (failure == QLatin1String("limit")) {
        const FileSizeLimit limit{ rlim_t(byteLimit) };
        saved = widget.saveSettings();
    } else {
        const QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
        if (failure == QLatin1String("folder"))
            QCOMPARE(chmod(folder.constData(), 0555), 0);
        if (failure == QLatin1String("folder") || failure == QLatin1String("file"))
            QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner));
        PermissionsEnforced enforced;
        saved = widget.saveSettings();
    }
    QVERIFY(!saved);
    if (failure == QLatin1String("directory")) {
        QVERIFY(QFileInfo(iniPath()).isDir());
        QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral("/inside")));
    } else {
        QCOMPARE(readIni(), kOldIni);
    }
    // No temporary file is left behind either.
    const QStringList left = QDir(QCoreApplication::applicationDirPath())
                                 .entryList({ QStringLiteral("Lumivane.ini?*") }, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));

    // Once writes work again, the same widget saves whole.
    cleanup();
    QVERIFY(widget.saveSettings());
    // A folder is no settings file: the widget kept the default colours.
    const bool defaults = failure == QLatin1String("directory");
    QCOMPARE(readIni(), QByteArray("[General]\nColor1=#ff0000\nColor2=#445566\nColor3=#778899\nFps=77\n")
                            .replace("#445566", defaults ? "#0000ff" : "#445566")
                            .replace("#778899", defaults ? "#ffffff" : "#778899"));
}

void TestRobustness::saveOnFullDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray where = QFile::encodeName(dir.path());
    if (mount("lumivane-full", where.constData(), "tmpfs", 0, "size=8k") != 0)
        QSKIP("cannot mount a small tmpfs here (no CAP_SYS_ADMIN); the file size limit rows cover short writes");
    const QString ini = dir.path() + QStringLiteral("/Lumivane.ini");
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOldIni);
    }
    // Fill the rest of the file system.
    {
        QFile filler(dir.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // The widget's file lives beside the executable; the settings file
    // class that saveSettings uses is pointed at the full disk instead.
    QString reason;
    const bool failed = !SettingsFile(QFile::encodeName(ini))
                             .write({ { QStringLiteral("Color1"), QStringLiteral("#ff0000") },
                                      { QStringLiteral("Fps"), QString(4000, QLatin1Char('9')) } },
                                    &reason);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    umount2(where.constData(), MNT_DETACH);
    QVERIFY(failed);
    // Said as it is, not taken for a folder without write access.
    QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1String("writable")), qPrintable(reason));
    QCOMPARE(after, kOldIni);
}

// A helper program saves in a loop beside a copy of itself; it is killed at
// random moments and the file must always hold one save whole.
void TestRobustness::killedSaveLeavesWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString helper = dir.path() + QStringLiteral("/settingssaver");
    QVERIFY(QFile::copy(QStringLiteral(LUMIVANE_SETTINGS_SAVER), helper));
    const QString ini = dir.path() + QStringLiteral("/Lumivane.ini");
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOldIni);
    }
    QRandomGenerator random(99);
    const int kills = 12;
    int saves = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(helper, { QString::number(i * 100000) });
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForReadyRead(60000)); // first save done
        QTest::qWait(random.bounded(5, 120));
        process.kill();
        QVERIFY(process.waitForFinished());
        saves += process.readAll().count('\n');
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY2(isWholeSave(contents), contents.constData());
        QVERIFY(contents != kOldIni);
    }
    qInfo("killed %d times during about %d saves", kills, saves);
    // What a killed save left goes with the next save.
    QVERIFY(SettingsFile(QFile::encodeName(ini)).write({ { QStringLiteral("Fps"), QStringLiteral("25") } }));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({ QStringLiteral("Lumivane.ini"), QStringLiteral("settingssaver") }));
}

LUMIVANE_TEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
