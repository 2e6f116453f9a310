// SPDX-License-Identifier: MIT
// Where a save goes and what it says on the way there: a writable file in a
// folder that is not is rewritten where it stands, with the old text whole
// when that fails; root writes along no link or folder of another user's;
// faults of the folders on the path are named with the system's reason.
#include "platform/inplacerewrite.h"
#include "settings/settingsfile.h"
#include "support/permissionsenforced.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const IniText::Entries kEntries = { { QStringLiteral("Color1"), QStringLiteral("#ff0000") },
                                    { QStringLiteral("Fps"), QStringLiteral("30") } };
const QByteArray kStored("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");
// Someone who is not root, to own what root must not write along.
const uid_t kOtherUser = 65534;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the file holds the settings of kEntries, whatever else it keeps.
bool holdsNewSettings(const SettingsFile &settings)
{
    SettingsFile::Values values;
    return settings.read(&values) && values.value(QStringLiteral("Color1")) == QLatin1String("#ff0000")
        && values.value(QStringLiteral("Fps")) == QLatin1String("30");
}

// An open file as rewriteInPlace writes it, in memory, stopped (as a killed
// program stops) before its step number stopAt.
class StoppedFile
{
public:
    struct Stopped
    {
    };
    StoppedFile(const QByteArray &bytes, int stopAt)
        : _bytes(bytes)
        , _stepsLeft(stopAt)
    {
    }
    bool writeAt(qint64 offset, const char *data, qint64 size)
    {
        step();
        if (_bytes.size() < offset + size)
            _bytes.append(QByteArray(int(offset + size - _bytes.size()), '\0'));
        std::memcpy(_bytes.data() + offset, data, size_t(size));
        return true;
    }
    bool resize(qint64 size)
    {
        step();
        _bytes = _bytes.left(int(size)) + QByteArray(int(qMax<qint64>(0, size - _bytes.size())), '\0');
        return true;
    }
    bool flush()
    {
        step();
        return true;
    }
    template<typename Steps>
    void keepingError(Steps steps)
    {
        steps();
    }
    const QByteArray &bytes() const { return _bytes; }

private:
    void step()
    {
        if (_stepsLeft-- == 0)
            throw Stopped();
    }
    QByteArray _bytes;
    int _stepsLeft;
};

// A folder that may not be written holding a settings file that may, for
// the in-place rewrite; the folder is writable again when it goes.
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder(const QByteArray &old)
    {
        QDir().mkdir(folder);
        put(ini, old);
        chmod(QFile::encodeName(folder).constData(), 0555);
    }
    ~ReadOnlyFolder() { chmod(QFile::encodeName(folder).constData(), 0755); }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    const QString ini = folder + QStringLiteral("/Lumivane.ini");
};

} // namespace

class TestSavePath : public QObject
{
    Q_OBJECT

private slots:
    void rewrittenInPlace_data();
    void rewrittenInPlace();
    void stoppedAtEachStep_data();
    void stoppedAtEachStep();
    void lockHeldElsewhere();
    void rootWritesAlongItsOwnPathOnly_data();
    void rootWritesAlongItsOwnPathOnly();
    void faultsOnThePathNamed_data();
    void faultsOnThePathNamed();
};

void TestSavePath::rewrittenInPlace_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("sizeLimit"); // bytes; 0 for none
    QTest::newRow("grows") << QByteArray("[General]\nFps=42\n") << 0;
    QTest::newRow("shrinks") << kStored + "; a long comment that the new text does not keep\n" << 0;
    QTest::newRow("a size limit stops the growth") << QByteArray("[General]\nFps=42\n") << 20;
}

// The folder may not be written, the file may: it is rewritten where it
// stands, so its other names see the new text too. A write stopped on the
// way leaves the old text whole.
void TestSavePath::rewrittenInPlace()
{
    QFETCH(QByteArray, old);
    QFETCH(int, sizeLimit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + QStringLiteral("/Lumivane.ini");
    const QString other = folder + QStringLiteral("/other name");
    QVERIFY(put(ini, old));
    QCOMPARE(link(QFile::encodeName(ini).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { chmod(QFile::encodeName(folder).constData(), 0755); });

    const SettingsFile settings(QFile::encodeName(ini));
    QString reason;
    bool saved = false;
    {
        PermissionsEnforced enforced;
        // The refusal must be real, or this test proves nothing.
        QFile probe(folder + QStringLiteral("/probe"));
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        rlimit savedLimit;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
        if (sizeLimit) {
            rlimit limit = savedLimit;
            limit.rlim_cur = rlim_t(sizeLimit);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        saved = settings.write(kEntries, &reason);
        setrlimit(RLIMIT_FSIZE, &savedLimit);
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({ QStringLiteral("Lumivane.ini"), QStringLiteral("other name") }));
    if (sizeLimit) {
        QVERIFY(!saved);
        QVERIFY2(reason.contains(reasonOf(EFBIG)) && reason.contains(folder), qPrintable(reason));
        QCOMPARE(contentsOf(ini), old);
    } else {
        QVERIFY2(saved, qPrintable(reason));
        QVERIFY(holdsNewSettings(settings));
    }
    QCOMPARE(contentsOf(other), contentsOf(ini));
}

void TestSavePath::stoppedAtEachStep_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::newRow("grows") << QByteArray("[General]\nFps=42\n");
    QTest::newRow("grows, no line break at the end") << QByteArray("[General]\r\nFps=42");
    QTest::newRow("shrinks") << kStored + "; a long comment that the new text does not keep\n";
}

// A rewrite in place stopped before any of its steps leaves a file that
// reads as the old settings or the new ones; what the next dialog finishes
// of it is byte for byte the old text or the new one.
void TestSavePath::stoppedAtEachStep()
{
    QFETCH(QByteArray, old);
    const QByteArray contents = IniText::rewrite(old, kEntries, IniText::LineEnd::Lf);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("Lumivane.ini"));
    const SettingsFile settings(QFile::encodeName(ini));
    SettingsFile::Values oldValues;
    QVERIFY(IniText::parse(old, &oldValues));
    for (int stopAt = 0;; ++stopAt) {
        StoppedFile file(old, stopAt);
        bool finished = false;
        try {
            QVERIFY(Platform::rewriteInPlace(file, old, contents));
            finished = true;
        } catch (const StoppedFile::Stopped &) {
        }
        const QString context = QStringLiteral("stopped at step %1: %2").arg(stopAt).arg(QString::fromLatin1(file.bytes()));
        QVERIFY(put(ini, file.bytes()));
        SettingsFile::Values values;
        QVERIFY2(settings.read(&values), qPrintable(context));
        QVERIFY2(values == oldValues || holdsNewSettings(settings), qPrintable(context));
        settings.finishInterruptedSave();
        const QByteArray after = contentsOf(ini);
        QVERIFY2(after == old || after == contents, qPrintable(context));
        if (finished) {
            QCOMPARE(after, contents);
            break;
        }
    }
}

// Another program's lock on a file rewritten in place is waited for as a
// file that cannot be read is, then named; once it goes, the save works.
void TestSavePath::lockHeldElsewhere()
{
    ReadOnlyFolder fixture(kStored);
    const int held = open(QFile::encodeName(fixture.ini).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    auto release = qScopeGuard([held] { close(held); });
    QCOMPARE(flock(held, LOCK_SH), 0);
    const SettingsFile settings(QFile::encodeName(fixture.ini));
    QString reason;
    QElapsedTimer clock;
    {
        PermissionsEnforced enforced;
        clock.start();
        QVERIFY(!settings.write(kEntries, &reason));
    }
    // Bounds a hang only.
    QVERIFY2(clock.elapsed() < 10 * SettingsFile::UnreadableWait, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(reason.contains(QLatin1String("Another program is using the file")), qPrintable(reason));
    QCOMPARE(contentsOf(fixture.ini), kStored);
    release.dismiss();
    close(held);
    PermissionsEnforced enforced;
    QVERIFY2(settings.write(kEntries, &reason), qPrintable(reason));
    QVERIFY(holdsNewSettings(settings));
}

void TestSavePath::rootWritesAlongItsOwnPathOnly_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("saves");
    QTest::newRow("the file: the user's link to root's file") << "user's link to a file" << false;
    QTest::newRow("the folder: the user's link to root's folder") << "user's link to a folder" << false;
    QTest::newRow("a folder of the user's on the way") << "user's folder" << false;
    QTest::newRow("root's own link is followed") << "root's link to a file" << true;
}

// Run as root with a user's HOME, the user's links and folders on the path
// would let the user choose which of root's files a save replaces.
void TestSavePath::rootWritesAlongItsOwnPathOnly()
{
    QFETCH(QString, fixture);
    QFETCH(bool, saves);
    if (geteuid() != 0)
        QSKIP("only root writes for another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Root's own file and folder, as in /etc.
    const QString standIn = dir.filePath(QStringLiteral("stand-in"));
    const QString rootsFolder = dir.filePath(QStringLiteral("root's folder"));
    QVERIFY(put(standIn, kStored));
    QVERIFY(QDir().mkdir(rootsFolder));
    const QString settingsFolder = dir.filePath(QStringLiteral("home/lumivane"));
    const QString ini = settingsFolder + QStringLiteral("/Lumivane.ini");
    QVERIFY(QDir().mkpath(fixture == QLatin1String("user's link to a folder") ? dir.filePath(QStringLiteral("home"))
                                                                              : settingsFolder));
    QString planted; // the part of the path the user owns
    if (fixture == QLatin1String("user's link to a folder")) {
        planted = settingsFolder;
        QVERIFY(QFile::link(rootsFolder, planted));
    } else if (fixture == QLatin1String("user's folder")) {
        planted = dir.filePath(QStringLiteral("home"));
        QVERIFY(put(ini, kStored));
    } else {
        planted = ini;
        QVERIFY(QFile::link(standIn, ini));
    }
    if (fixture != QLatin1String("root's link to a file"))
        QCOMPARE(lchown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser), 0);

    QString reason;
    QCOMPARE(SettingsFile(QFile::encodeName(ini)).write(kEntries, &reason), saves);
    if (saves) {
        QVERIFY(holdsNewSettings(SettingsFile(QFile::encodeName(standIn))));
        return;
    }
    QVERIFY2(reason.contains(planted) && reason.contains(QStringLiteral("root")), qPrintable(reason));
    QCOMPARE(contentsOf(standIn), kStored);
    QVERIFY(QDir(rootsFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    if (fixture == QLatin1String("user's folder"))
        QCOMPARE(contentsOf(ini), kStored);
}

void TestSavePath::faultsOnThePathNamed_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("error");
    QTest::newRow("a folder that is a link loop") << "loop" << ELOOP;
    QTest::newRow("a folder that may not be entered") << "locked" << EACCES;
    QTest::newRow("a read-only file in a writable folder") << "read-only file" << EACCES;
}

// The message names the folder or file at fault and the system's reason.
void TestSavePath::faultsOnThePathNamed()
{
    QFETCH(QString, fixture);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString named = dir.filePath(fixture);
    QString ini = named + QStringLiteral("/Lumivane.ini");
    if (fixture == QLatin1String("loop")) {
        QVERIFY(QFile::link(named, named));
    } else if (fixture == QLatin1String("locked")) {
        QCOMPARE(mkdir(QFile::encodeName(named).constData(), 0), 0);
    } else {
        ini = named = dir.filePath(QStringLiteral("Lumivane.ini"));
        QVERIFY(put(ini, kStored));
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup));
    }
    QString reason;
    {
        PermissionsEnforced enforced;
        QVERIFY(!SettingsFile(QFile::encodeName(ini)).write(kEntries, &reason));
    }
    QVERIFY2(reason.contains(QLatin1Char(' ') + named) && reason.contains(reasonOf(error)), qPrintable(reason));
    if (fixture == QLatin1String("read-only file"))
        QCOMPARE(contentsOf(ini), kStored);
}

LUMIVANE_TEST_MAIN(TestSavePath)
#include "tst_savepath.moc"
