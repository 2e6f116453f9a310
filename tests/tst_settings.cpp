// SPDX-License-Identifier: MIT
// The settings file beside the executable. CTest runs this program from a
// temporary copy of its directory.
#include "effect/qtlumivane.h"
#include "settings/settingsfile.h"
#include "support/inifixture.h"
#include "support/permissionsenforced.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QByteArray kStored("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");

QString besideIni(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// What makes a save fail.
enum class Failure { ReadOnlyFolder, ReadOnlyFile, LinkIntoReadOnlyFolder, FileSizeLimit };

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(iniPath()); }
    void cleanup();
    void fileSitsBesideTheExecutable();
    void load_data();
    void load();
    void saveWritesDefaultsInOrder();
    void roundTrip();
    void setFpsSetsInterval();
    void failedSaveIsReportedAndKeepsOldFile_data();
    void failedSaveIsReportedAndKeepsOldFile();
    void saveRemovesAbandonedTemporaryFiles();
    void readsAsTheToolkitDoes_data();
    void readsAsTheToolkitDoes();
    void hostileFiles_data();
    void hostileFiles();
    void unreadableFileIsTriedAgain();
    void fileNotReadIsNotSavedOver();
    void saveKeepsWhatItDoesNotSet();
    void anotherProgramsChange_data();
    void anotherProgramsChange();
    void damagedFileReplaced();
    void noFileHandlesLeft();
    void folderNameThatIsNotText();
    void perUserFile_data();
    void perUserFile();
    void perUserRefusals_data();
    void perUserRefusals();
};

void TestSettings::cleanup()
{
    // Whatever a row left in the file's place, links and nodes included.
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const QString &name : folder.entryList({ QStringLiteral("Lumivane.ini*"), QStringLiteral("target*"),
                                                  QStringLiteral("elsewhere"), QStringLiteral("kept") },
                                                QDir::AllEntries | QDir::System | QDir::Hidden)) {
        const QFileInfo entry(folder.filePath(name));
        chmod(QFile::encodeName(entry.filePath()).constData(), 0755);
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            unlink(QFile::encodeName(entry.filePath()).constData());
    }
    chmod(QFile::encodeName(QCoreApplication::applicationDirPath()).constData(), 0755);
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(iniPath());
}

void TestSettings::fileSitsBesideTheExecutable()
{
    QtLumivane widget;
    QCOMPARE(widget.settingsFile(), iniPath());
    QVERIFY(!iniPath().contains(QStringLiteral(QT_TESTCASE_BUILDDIR))); // a temporary copy
}

void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QColor>("color1");
    QTest::addColumn<QColor>("color2");
    QTest::addColumn<QColor>("color3");
    QTest::addColumn<int>("fps");
    QTest::newRow("no file") << QByteArray() << false
                             << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("only Fps=50: default colours") << QByteArray("[General]\nFps=50\n") << true
                                                  << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 50;
    QTest::newRow("empty file") << QByteArray() << true
                                << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("bare hex and names read, the rest the default")
        << QByteArray("[General]\nColor1=ff0000\nColor2=Lime\nColor3=16711680\n") << true << QColor(Qt::red)
        << QColor(Qt::green) << QColor(Qt::white) << 25;
    QTest::newRow("forms the toolkit misreads: the defaults")
        << QByteArray("[General]\nColor1=#FF0000FF\nColor2=transparent\nColor3=#123456789\n") << true
        << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("keys in another section: the defaults")
        << QByteArray("[Lumivane]\nColor1=red\nColor2=red\nColor3=red\n") << true
        << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("a file of NUL bytes: the defaults") << QByteArray(100, '\0') << true
        << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("odd UTF-16: the defaults") << QByteArray("\xff\xfe" "C") << true
        << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("colour name red") << QByteArray("[General]\nColor1=#102030\nColor2=red\nColor3=#FFF\nFps=30\n")
                                     << true << QColor(0x10, 0x20, 0x30) << QColor(Qt::red)
                                     << QColor(Qt::white) << 30;
    for (const char *fps : { "0", "-5", "fast", "" }) {
        QTest::addRow("Fps=%s gives 25", fps)
            << (QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=") + fps + '\n')
            << true << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    }
    for (int fps : { 1, 5000 }) {
        QTest::addRow("Fps=%d used as stored", fps)
            << QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=")
                   + QByteArray::number(fps) + '\n'
            << true << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << fps;
    }
}

void TestSettings::load()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    QFETCH(QColor, color1);
    QFETCH(QColor, color2);
    QFETCH(QColor, color3);
    QFETCH(int, fps);
    if (present)
        writeIni(contents);
    QtLumivane widget;
    QCOMPARE(widget.color1(), color1);
    QCOMPARE(widget.color2(), color2);
    QCOMPARE(widget.color3(), color3);
    QCOMPARE(widget.fps(), fps);
    QCOMPARE(widget.findChild<QTimer *>()->interval(), 1000 / fps);
}

void TestSettings::saveWritesDefaultsInOrder()
{
    QtLumivane widget;
    QVERIFY(widget.saveSettings());
    QCOMPARE(readIni(), QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n"));
}

void TestSettings::roundTrip()
{
    writeIni("[General]\nColor2=red\n");
    {
        QtLumivane widget;
        widget.setColor1(QColor(1, 2, 3, 100)); // alpha is not stored
        widget.setColor3(QColor(Qt::yellow));
        widget.setFps(77);
        QVERIFY(widget.saveSettings());
    }
    // Not changed in the widget, the file's own text stays.
    QVERIFY(readIni().contains("Color2=red\n"));
    QtLumivane again;
    QCOMPARE(again.color1(), QColor(1, 2, 3));
    QCOMPARE(again.color2(), QColor(Qt::red));
    QCOMPARE(again.color3(), QColor(Qt::yellow));
    QCOMPARE(again.fps(), 77);
}

void TestSettings::setFpsSetsInterval()
{
    QtLumivane widget;
    widget.setFps(30);
    QCOMPARE(widget.fps(), 30);
    QCOMPARE(widget.findChild<QTimer *>()->interval(), 33);
}

void TestSettings::failedSaveIsReportedAndKeepsOldFile_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("error"); // the system's reason the message gives
    QTest::addColumn<QString>("failedFolder"); // below the executable's folder
    // A writable file in a read-only folder is rewritten in place (tst_savepath).
    QTest::newRow("read-only folder and file") << Failure::ReadOnlyFolder << EACCES << QString();
    QTest::newRow("read-only file") << Failure::ReadOnlyFile << EACCES << QString();
    QTest::newRow("link to a read-only file in a read-only folder names that folder")
        << Failure::LinkIntoReadOnlyFolder << EACCES << "elsewhere";
    QTest::newRow("file size limit: too large, not fatal") << Failure::FileSizeLimit << EFBIG << QString();
}

void TestSettings::failedSaveIsReportedAndKeepsOldFile()
{
    QFETCH(Failure, failure);
    QFETCH(int, error);
    QFETCH(QString, failedFolder);
    const QByteArray old("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");
    writeIni(old);
    const QString folder = QCoreApplication::applicationDirPath();
    QString realIni = iniPath();
    switch (failure) {
    case Failure::ReadOnlyFolder:
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0555), 0);
        QVERIFY(QFile::setPermissions(realIni, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Failure::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Failure::LinkIntoReadOnlyFolder:
        QVERIFY(QDir(folder).mkdir(failedFolder));
        realIni = folder + QLatin1Char('/') + failedFolder + QStringLiteral("/Lumivane.ini");
        QVERIFY(QFile::rename(iniPath(), realIni));
        QVERIFY(QFile::link(realIni, iniPath()));
        QCOMPARE(chmod(QFile::encodeName(folder + QLatin1Char('/') + failedFolder).constData(), 0555), 0);
        QVERIFY(QFile::setPermissions(realIni, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Failure::FileSizeLimit:
        break;
    }

    QtLumivane widget;
    widget.setColor1(Qt::red);
    QString reason;
    if (failure == Failure::FileSizeLimit) {
        // No signal is ignored here: the save itself must survive SIGXFSZ.
        rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit none = saved;
        none.rlim_cur = 0;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
        const bool saves = widget.saveSettings(&reason);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!saves);
    } else {
        PermissionsEnforced enforced;
        // The failure must be real, or this test proves nothing.
        QFile probe(failure == Failure::ReadOnlyFile ? iniPath() : QFileInfo(realIni).absolutePath() + QStringLiteral("/probe"));
        QVERIFY(!probe.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(!widget.saveSettings(&reason));
    }
    // The system's own reason, and the folder where the write failed.
    QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(reason));
    QVERIFY2(reason.contains(QLatin1Char(' ') + QFileInfo(realIni).absolutePath() + QLatin1Char(' ')), qPrintable(reason));
    {
        QFile file(realIni);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
    // Nothing of the failed write lingers.
    const QStringList left = QDir(QFileInfo(realIni).absolutePath())
                                 .entryList({ QStringLiteral("Lumivane.ini?*") }, QDir::AllEntries | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

// A save killed before its rename leaves its temporary file; the next save
// removes such files, and only those: files of other names, links and a
// file a running save holds are kept.
void TestSettings::saveRemovesAbandonedTemporaryFiles()
{
    writeIni(kStored);
    const auto put = [](const char *name, const QByteArray &contents) {
        QFile file(besideIni(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    put("Lumivane.ini.saving-Ab12Cd", "[General]\nColor1=#1");
    put("Lumivane.ini.saving-000000", QByteArray());
    put("Lumivane.ini.backup", kStored);
    put("Lumivane.ini.saving-abc", QByteArray());
    put("Lumivane.ini.saving-Held00", QByteArray());
    put("kept", QByteArray());
    QVERIFY(QFile::link(QStringLiteral("kept"), besideIni("Lumivane.ini.saving-Link00")));
    // Another save, still running, holds its file locked.
    const int held = open(QFile::encodeName(besideIni("Lumivane.ini.saving-Held00")).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { close(held); });
    QCOMPARE(flock(held, LOCK_EX), 0);

    QtLumivane widget;
    widget.setFps(60);
    QVERIFY(widget.saveSettings());
    const QStringList left = QDir(QCoreApplication::applicationDirPath())
                                 .entryList({ QStringLiteral("Lumivane.ini*") }, QDir::AllEntries | QDir::System, QDir::Name);
    QCOMPARE(left, QStringList({ QStringLiteral("Lumivane.ini"), QStringLiteral("Lumivane.ini.backup"),
                                 QStringLiteral("Lumivane.ini.saving-Held00"),
                                 QStringLiteral("Lumivane.ini.saving-Link00"),
                                 QStringLiteral("Lumivane.ini.saving-abc") }));
}

// Files edited by hand read as the toolkit's own ini reader reads them
// where it agrees with Windows' ini readers (the rules where they differ
// are tst_initext's): the first line of a key counts, and a line without
// '=' is passed over. A file with a section
// header left open is no settings file: not read, the defaults stay.
void TestSettings::readsAsTheToolkitDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("settings");
    QTest::newRow("as written") << QByteArray("[General]\nColor1=#102030\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n") << true;
    QTest::newRow("spaces around") << QByteArray("[General]\n  Color1 =  red  \nFps= 30 \n") << true;
    QTest::newRow("quoted") << QByteArray("[General]\nColor1=\"#ff0000\"\nColor2=\" blue \"\n") << true;
    QTest::newRow("comments") << QByteArray("; mine\n[General]\n;Color1=#000000\nColor1=blue ; was red\n") << true;
    QTest::newRow("no section") << QByteArray("Color1=green\nFps=12\n") << true;
    QTest::newRow("other section") << QByteArray("[Other]\nColor1=green\n[general]\nFps=12\n") << true;
    QTest::newRow("key twice") << QByteArray("[General]\nColor1=red\nColor1=blue\n") << true;
    QTest::newRow("section twice") << QByteArray("[General]\nColor1=red\n[Other]\nx=1\n[General]\nColor2=blue\n") << true;
    QTest::newRow("CR LF") << QByteArray("[General]\r\nColor1=red\r\nFps=30\r\n") << true;
    QTest::newRow("empty values") << QByteArray("[General]\nColor1=\nFps=\n") << true;
    QTest::newRow("unclosed section") << QByteArray("[General]\nColor1=red\n[Other\ntext\n") << false;
    QTest::newRow("line of text") << QByteArray("[General]\ntext\nColor1=red\n") << true;
    QTest::newRow("hash line") << QByteArray("# mine\n[General]\nColor1=red\n") << true;
    QTest::newRow("unclosed General") << QByteArray("[General\nColor1=red\n") << false;
    QTest::newRow("empty section") << QByteArray("[]\nColor1=red\n[\nColor2=red\n") << false;
}

void TestSettings::readsAsTheToolkitDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, settings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Lumivane.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    SettingsFile::Values read;
    QCOMPARE(SettingsFile(QFile::encodeName(path)).read(&read), settings);
    SettingsFile::Values values;
    QCOMPARE(IniText::parse(text, &values), settings);
    if (settings)
        QCOMPARE(read, values);
    const QSettings toolkit(path, QSettings::IniFormat);
    const QString differs = keysDifferFromToolkit(text, values, toolkit);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // The toolkit parses a section when it is first asked for a key of it.
    (void)toolkit.allKeys();
    if (toolkit.status() == QSettings::NoError)
        QVERIFY(settings);
}

namespace {

const QByteArray kSaved("[General]\nColor1=#ff0000\nColor2=#445566\nColor3=#778899\nFps=61\n");

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

// What stands at path, without following a link: type, device numbers, bytes.
// What a row puts in the settings file's place.
enum class Entry { File, LinkToFile, LinkToDevice, Device, DanglingLink, Fifo, Directory };

QByteArray describeEntry(const QString &path)
{
    struct stat entry;
    if (lstat(nativeName(path).constData(), &entry) != 0)
        return QByteArrayLiteral("nothing");
    if (S_ISLNK(entry.st_mode))
        return "link to " + QFile::encodeName(QFile::symLinkTarget(path)).split('/').last();
    if (S_ISCHR(entry.st_mode))
        return "character device " + QByteArray::number(major(entry.st_rdev)) + ','
            + QByteArray::number(minor(entry.st_rdev));
    if (S_ISFIFO(entry.st_mode))
        return QByteArrayLiteral("fifo");
    if (S_ISDIR(entry.st_mode))
        return "directory of " + QByteArray::number(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unreadable file");
    return file.readAll();
}

// text after the byte order mark of UTF-16 LE, as Notepad saves "Unicode".
QByteArray utf16le(const QByteArray &text)
{
    QByteArray bytes("\xff\xfe");
    for (const QChar c : QString::fromUtf8(text))
        bytes += QByteArray() + char(c.unicode() & 0xff) + char(c.unicode() >> 8);
    return bytes;
}

QByteArray oversized()
{
    QByteArray text = kStored;
    while (text.size() <= 64 * 1024)
        text += "; padding that makes the file too large to be a settings file\n";
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Entry)

// Each row puts something in the settings file's place (inside this test's
// own copy of its folder), starts a widget as every mode does, saves from
// it as the dialog's OK does and checks what is left on disk.
void TestSettings::hostileFiles_data()
{
    QTest::addColumn<Entry>("entry"); // what stands at Lumivane.ini
    QTest::addColumn<QByteArray>("written"); // the text of a file or a link's target
    QTest::addColumn<bool>("restamped"); // changed since the widget read it
    QTest::addColumn<bool>("readsStored"); // else the defaults
    QTest::addColumn<bool>("saves");
    QTest::addColumn<QByteArray>("iniAfter"); // what stands at Lumivane.ini afterwards
    QTest::addColumn<QByteArray>("targetAfter"); // what stands at the link's target afterwards

    const QByteArray none("nothing");
    QTest::newRow("regular file") << Entry::File << kStored << false << true << true << kSaved << none;
    QTest::newRow("link to a regular file") << Entry::LinkToFile << kStored << false << true << true
                                            << QByteArray("link to target") << kSaved;
    QTest::newRow("link to a device node") << Entry::LinkToDevice << QByteArray() << false << false << false
                                           << QByteArray("link to target") << QByteArray("character device 1,3");
    QTest::newRow("link to nowhere") << Entry::DanglingLink << QByteArray() << false << false << false
                                     << QByteArray("link to target") << none;
    QTest::newRow("device node") << Entry::Device << QByteArray() << false << false << false
                                 << QByteArray("character device 1,3") << none;
    QTest::newRow("fifo") << Entry::Fifo << QByteArray() << false << false << false << QByteArray("fifo") << none;
    QTest::newRow("directory") << Entry::Directory << QByteArray() << false << false << false
                               << QByteArray("directory of 1") << none;
    QTest::newRow("oversized") << Entry::File << oversized() << false << false << false << oversized() << none;
    // The comment that fills the file is kept.
    QByteArray largest = kStored + ';';
    largest += QByteArray(64 * 1024 - largest.size() - 1, 'x') + '\n';
    QCOMPARE(largest.size(), 64 * 1024);
    QTest::newRow("just within the size bound")
        << Entry::File << largest << false << true << true
        << kSaved + ';' + QByteArray(64 * 1024 - kSaved.size() - 2, 'x') + '\n' << none;
    const QByteArray malformed = QByteArray("; kept by hand\n") + kStored + "[Other\ntext\n";
    QTest::newRow("malformed and re-stamped") << Entry::File << malformed << true << false << false << malformed
                                              << none;
    // Saved by an editor: read, then replaced by plain UTF-8.
    QTest::newRow("UTF-8 with BOM") << Entry::File << "\xef\xbb\xbf" + kStored << false << true << true << kSaved
                                    << none;
    QTest::newRow("UTF-16 LE with BOM") << Entry::File << utf16le(kStored) << false << true << true << kSaved
                                        << none;
    const QByteArray brokenUtf16 = utf16le(kStored) + '\n';
    QTest::newRow("UTF-16 that does not decode is kept")
        << Entry::File << brokenUtf16 << false << false << false << brokenUtf16 << none;
    QRandomGenerator random(38);
    QByteArray randomBytes(64 * 1024, '\0');
    for (char &c : randomBytes)
        c = char(random.bounded(256));
    const QList<QPair<const char *, QByteArray>> noText { { "NUL bytes", QByteArray(4096, '\0') },
                                                         { "odd UTF-16, 3 bytes", QByteArray("\xff\xfe" "C") },
                                                         { "random bytes", randomBytes } };
    for (const auto &row : noText)
        QTest::newRow(row.first) << Entry::File << row.second << false << false << false << row.second << none;
}

void TestSettings::hostileFiles()
{
    QFETCH(Entry, entry);
    QFETCH(QByteArray, written);
    QFETCH(bool, restamped);
    QFETCH(bool, readsStored);
    QFETCH(bool, saves);
    QFETCH(QByteArray, iniAfter);
    QFETCH(QByteArray, targetAfter);

    const QByteArray ini = nativeName(iniPath());
    const QString target = besideIni("target");
    switch (entry) {
    case Entry::File:
        writeIni(written);
        break;
    case Entry::LinkToFile:
        writeIni(written);
        QVERIFY(QFile::rename(iniPath(), target));
        QVERIFY(QFile::link(QStringLiteral("target"), iniPath()));
        break;
    case Entry::LinkToDevice:
    case Entry::Device: {
        // The numbers of the null device, on a node of our own: the real
        // one is never touched.
        const QByteArray node = nativeName(entry == Entry::Device ? iniPath() : target);
        if (mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP(qPrintable(QStringLiteral("cannot make a device node here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        if (entry == Entry::LinkToDevice)
            QVERIFY(QFile::link(QStringLiteral("target"), iniPath()));
        break;
    }
    case Entry::DanglingLink:
        QVERIFY(QFile::link(QStringLiteral("target"), iniPath()));
        break;
    case Entry::Fifo:
        QCOMPARE(mkfifo(ini.constData(), 0644), 0);
        break;
    case Entry::Directory:
        QVERIFY(QDir().mkpath(iniPath() + QStringLiteral("/inside")));
        break;
    }

    QtLumivane widget;
    if (readsStored) {
        QCOMPARE(widget.color1(), QColor(0x11, 0x22, 0x33));
        QCOMPARE(widget.fps(), 42);
    } else {
        QCOMPARE(widget.color1(), QColor(Qt::black));
        QCOMPARE(widget.color2(), QColor(Qt::blue));
        QCOMPARE(widget.color3(), QColor(Qt::white));
        QCOMPARE(widget.fps(), 25);
    }
    widget.setColor1(Qt::red);
    widget.setFps(61);
    if (restamped) {
        // Changed since the widget read it, as an editor would leave it.
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }

    QString reason;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(widget.saveSettings(&reason), saves);
    // A hang shows as seconds: this bound is far above any real save.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reason.isEmpty(), saves);
    QCOMPARE(describeEntry(iniPath()), iniAfter);
    QCOMPARE(describeEntry(target), targetAfter);
    // No temporary file is left behind.
    const QStringList left = QDir(QCoreApplication::applicationDirPath())
                                 .entryList({ QStringLiteral("Lumivane.ini.*"), QStringLiteral("target.*") },
                                            QDir::AllEntries | QDir::System);
    QCOMPARE(left, QStringList());
}

// A file another program holds for a moment is read once it is free.
void TestSettings::unreadableFileIsTriedAgain()
{
    writeIni("[General]\nColor1=#ff0000\nFps=30\n");
    const QByteArray ini = QFile::encodeName(iniPath());
    QCOMPARE(chmod(ini.constData(), 0), 0);
    PermissionsEnforced enforced;
    QFile probe(iniPath());
    QVERIFY(!probe.open(QIODevice::ReadOnly)); // the failure is real
    std::thread release([ini] {
        std::this_thread::sleep_for(std::chrono::milliseconds(SettingsFile::UnreadableWait / 10));
        chmod(ini.constData(), 0644);
    });
    QtLumivane widget;
    release.join();
    QCOMPARE(widget.color1(), QColor(Qt::red));
    QCOMPARE(widget.fps(), 30);
}

// A file that could not be read while the widget was made: the defaults
// are shown, and never saved over the file, also once it can be read.
void TestSettings::fileNotReadIsNotSavedOver()
{
    const QByteArray red("[General]\nColor1=#ff0000\nColor2=#ff0000\nColor3=#ff0000\n");
    writeIni(red);
    const QByteArray ini = QFile::encodeName(iniPath());
    QCOMPARE(chmod(ini.constData(), 0), 0);
    QElapsedTimer clock;
    std::unique_ptr<QtLumivane> widget;
    {
        PermissionsEnforced enforced;
        clock.start();
        widget = std::make_unique<QtLumivane>();
    }
    // Tried again for a while, but not for ever.
    QVERIFY2(clock.elapsed() >= SettingsFile::UnreadableWait && clock.elapsed() < 10 * SettingsFile::UnreadableWait,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(widget->color1(), QColor(Qt::black));
    QCOMPARE(chmod(ini.constData(), 0644), 0);
    widget->setFps(60);
    QString reason;
    QVERIFY(!widget->saveSettings(&reason));
    QVERIFY2(reason.contains(QStringLiteral("cannot be read")) && reason.contains(QStringLiteral("not saved over")),
             qPrintable(reason));
    QCOMPARE(readIni(), red);
}

// OK sets the values the user changed: the other lines stay, and so does
// the text of every value the user left, whether it names a colour or not.
void TestSettings::saveKeepsWhatItDoesNotSet()
{
    const QByteArray text("# mine\n[General]\nColor1=rgb(255,0,0) ; as I like it\nNote=keep me\nColor2=16711680\n"
                          "Color3=ff0000\nColor1=#00ff00\n[Extra]\nFps=3\n");
    writeIni(text);
    QtLumivane widget;
    QCOMPARE(widget.color1(), QColor(Qt::black));
    QCOMPARE(widget.color2(), QColor(Qt::blue));
    QCOMPARE(widget.color3(), QColor(Qt::red));
    widget.setColor2(Qt::yellow);
    widget.setFps(50);
    QVERIFY(widget.saveSettings());
    QCOMPARE(readIni(), QByteArray("# mine\n[General]\nColor1=rgb(255,0,0) ; as I like it\nNote=keep me\n"
                                   "Color2=#ffff00\nColor3=ff0000\nColor1=#00ff00\nFps=50\n[Extra]\nFps=3\n"));
}

void TestSettings::anotherProgramsChange_data()
{
    QTest::addColumn<bool>("userChangesColor1");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("told");
    // Values the file lacks are written as shown.
    const QByteArray kMissingAdded("Color2=#0000ff\nColor3=#ffffff\n");
    QTest::newRow("another value: both changes kept")
        << false << QByteArray("[General]\nColor1=#00ff00\nNote=mine\nFps=60\n" + kMissingAdded) << false;
    QTest::newRow("the same value: the user's wins and is told")
        << true << QByteArray("[General]\nColor1=#0000ff\nNote=mine\nFps=60\n" + kMissingAdded) << true;
}

// Another program changes the file while the settings are open: what the
// user did not change keeps that program's value.
void TestSettings::anotherProgramsChange()
{
    QFETCH(bool, userChangesColor1);
    QFETCH(QByteArray, saved);
    QFETCH(bool, told);
    writeIni("[General]\nColor1=#ff0000\nFps=25\n");
    QtLumivane widget;
    writeIni("[General]\nColor1=#00ff00\nNote=mine\nFps=25\n");
    widget.setFps(60);
    if (userChangesColor1)
        widget.setColor1(Qt::blue);
    QString notice;
    Settings::SaveResult result = Settings::SaveResult::Failed;
    QVERIFY(widget.saveSettings(&notice, &result));
    QCOMPARE(readIni(), saved);
    QCOMPARE(result == Settings::SaveResult::SavedOverChange, told);
    QCOMPARE(notice.contains(QLatin1String("Color1")), told);
}

// A file of NUL bytes is not saved over unasked; replaced, its bytes are
// kept beside it, under a name no earlier one took.
void TestSettings::damagedFileReplaced()
{
    const QByteArray nuls(300, '\0');
    writeIni(nuls);
    QFile earlier(iniPath() + QStringLiteral(".damaged"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier one");
    earlier.close();
    const auto removed = qScopeGuard([] {
        QFile::remove(iniPath() + QStringLiteral(".damaged"));
        QFile::remove(iniPath() + QStringLiteral(".damaged-2"));
    });
    QtLumivane widget;
    widget.setColor1(Qt::red);
    QString reason;
    Settings::SaveResult result = Settings::SaveResult::Saved;
    QVERIFY(!widget.saveSettings(&reason, &result));
    QCOMPARE(result, Settings::SaveResult::FailedDamaged);
    QVERIFY2(reason.contains(QLatin1String("line 1")), qPrintable(reason));
    QCOMPARE(readIni(), nuls);
    QVERIFY2(widget.replaceDamagedSettings(&reason), qPrintable(reason));
    QCOMPARE(readIni(), QByteArray("[General]\nColor1=#ff0000\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n"));
    QFile aside(iniPath() + QStringLiteral(".damaged-2"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), nuls);
    QVERIFY(!widget.replaceDamagedSettings(&reason)); // no longer damaged
}

// Out of file handles the read says so, instead of blaming the file.
void TestSettings::noFileHandlesLeft()
{
    writeIni("[General]\nColor1=#ff0000\n");
    QVector<int> taken;
    const auto freed = qScopeGuard([&taken] {
        for (const int fd : qAsConst(taken))
            close(fd);
    });
    for (int fd; (fd = dup(0)) >= 0;)
        taken.append(fd);
    QCOMPARE(errno, EMFILE);
    SettingsFile::Values values;
    QString problem;
    bool unreadable = false;
    QVERIFY(!SettingsFile::standardLocation().read(&values, &problem, &unreadable));
    QVERIFY(unreadable);
    QVERIFY2(problem.contains(QLatin1String("file handles")), qPrintable(problem));
}

// The settings live beside the executable even when its folder's name is
// not valid text: a helper run from such a folder saves there.
void TestSettings::folderNameThatIsNotText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray folder = base + "/saver-\xff\xfe";
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    // QDir cannot name what is in there; it is removed byte for byte.
    const auto removeFolder = qScopeGuard([&] {
        for (const char *name : { "/Lumivane.ini", "/settingssaver" })
            unlink((folder + name).constData());
        rmdir(folder.constData());
    });
    QVERIFY(QFile::copy(QStringLiteral(LUMIVANE_SETTINGS_SAVER), dir.path() + QStringLiteral("/settingssaver")));
    QCOMPARE(rename((base + "/settingssaver").constData(), (folder + "/settingssaver").constData()), 0);
    // Started through a link with a plain name; the executable's real
    // folder is the one with the odd bytes.
    QCOMPARE(symlink(folder.constData(), (base + "/link").constData()), 0);

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(dir.path() + QStringLiteral("/link/settingssaver"), { QStringLiteral("5") });
    QVERIFY(helper.waitForStarted());
    QVERIFY2(helper.waitForReadyRead(60000), "the helper never saved");
    helper.kill();
    helper.waitForFinished();

    struct stat entry;
    QCOMPARE(stat((folder + "/Lumivane.ini").constData(), &entry), 0);
    QVERIFY(S_ISREG(entry.st_mode));
    // Nothing beside the real folder: no second folder with a mangled name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

namespace {

// Sets an environment variable for as long as it lives; a null value
// unsets it.
class EnvironmentSetting
{
public:
    EnvironmentSetting(const char *name, const QByteArray &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentSetting()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

private:
    const char *_name;
    bool _had;
    QByteArray _old;
};

const IniText::Entries kEntries = { { QStringLiteral("Color1"), QStringLiteral("#ff0000") },
                                    { QStringLiteral("Fps"), QStringLiteral("30") } };

} // namespace

// The per-user file of a packaged install: under XDG_CONFIG_HOME when that
// is an absolute path, else under ~/.config; the first save makes its
// folders, for this user alone.
void TestSettings::perUserFile_data()
{
    QTest::addColumn<QByteArray>("configHome"); // below the temporary folder when absolute
    QTest::addColumn<QString>("file"); // below the temporary folder
    QTest::newRow("XDG_CONFIG_HOME, its folders missing")
        << QByteArray("/config home/deeper") << "config home/deeper/lumivane/Lumivane.ini";
    QTest::newRow("XDG_CONFIG_HOME with a trailing slash") << QByteArray("/xdg/") << "xdg/lumivane/Lumivane.ini";
    QTest::newRow("XDG_CONFIG_HOME relative: ignored") << QByteArray("relative/config") << "home/.config/lumivane/Lumivane.ini";
    QTest::newRow("XDG_CONFIG_HOME empty") << QByteArray("") << "home/.config/lumivane/Lumivane.ini";
    QTest::newRow("XDG_CONFIG_HOME unset") << QByteArray("(unset)") << "home/.config/lumivane/Lumivane.ini";
}

void TestSettings::perUserFile()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("home")));
    const EnvironmentSetting home("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    const EnvironmentSetting config("XDG_CONFIG_HOME", configHome == "(unset)" ? QByteArray()
                                                       : configHome.startsWith('/') ? QFile::encodeName(dir.path()) + configHome
                                                                                    : configHome);

    const SettingsFile settings = SettingsFile::perUser();
    QCOMPARE(settings.path(), dir.filePath(file));
    SettingsFile::Values values;
    QString problem;
    QVERIFY(!settings.read(&values, &problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QString reason;
    QVERIFY2(settings.write(kEntries, &reason), qPrintable(reason));
    QVERIFY(settings.read(&values));
    QCOMPARE(values.value(QStringLiteral("Color1")), QStringLiteral("#ff0000"));
    struct stat folder;
    QCOMPARE(stat(QFile::encodeName(QFileInfo(settings.path()).absolutePath()).constData(), &folder), 0);
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    // Only the folders named: no file beside the executable, nothing else made.
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("relative"))));
}

// The rules of the file beside the executable hold for the per-user one;
// its failures give no advice about the program's folder.
void TestSettings::perUserRefusals_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reason"); // what the message must hold
    QTest::newRow("read-only folder") << "read-only folder" << QString::fromLocal8Bit(strerror(EACCES));
    QTest::newRow("a file where the folder goes") << "file for folder" << QString::fromLocal8Bit(strerror(ENOTDIR));
    QTest::newRow("a fifo where the file goes") << "fifo" << QStringLiteral("regular file");
}

void TestSettings::perUserRefusals()
{
    QFETCH(QString, fixture);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EnvironmentSetting config("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString folder = dir.filePath(QStringLiteral("lumivane"));
    const QByteArray ini = QFile::encodeName(folder + QStringLiteral("/Lumivane.ini"));
    QByteArray before;
    if (fixture == QLatin1String("read-only folder")) {
        QCOMPARE(mkdir(QFile::encodeName(folder).constData(), 0500), 0);
    } else if (fixture == QLatin1String("file for folder")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        before = kStored;
        file.write(before);
    } else {
        QCOMPARE(mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        QCOMPARE(mkfifo(ini.constData(), 0600), 0);
    }
    const auto writable = qScopeGuard([&] { chmod(QFile::encodeName(folder).constData(), 0700); });

    const SettingsFile settings = SettingsFile::perUser();
    SettingsFile::Values values;
    QVERIFY(!settings.read(&values));
    QString message;
    {
        PermissionsEnforced enforced;
        QVERIFY(!settings.write(kEntries, &message));
    }
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("beside the program")), qPrintable(message));
    if (fixture == QLatin1String("file for folder")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    } else {
        struct stat entry;
        QCOMPARE(lstat(ini.constData(), &entry), fixture == QLatin1String("fifo") ? 0 : -1);
    }
}

LUMIVANE_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
