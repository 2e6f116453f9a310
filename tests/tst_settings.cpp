// SPDX-License-Identifier: MIT
// The settings file beside the executable. CTest runs this program from a
// temporary copy of its directory.
#include "effect/qtlumivane.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString iniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Lumivane.ini");
}

// QSettings caches what it parsed and trusts it while the file keeps its
// size and modification time, so every file written here gets a time of
// its own, as files edited by hand would.
void writeIni(const QByteArray &contents)
{
    static int written = 0;
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.flush();
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + ++written),
                             QFileDevice::FileModificationTime));
}

QByteArray readIni()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Root ignores permission bits through these capabilities; dropping them
// from this thread makes a read-only folder or file really refuse writes.
class PermissionsEnforced
{
public:
    PermissionsEnforced()
    {
        syscall(SYS_capget, &_header, _saved);
        __user_cap_data_struct reduced[2] = { _saved[0], _saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &_header, reduced);
    }
    ~PermissionsEnforced() { syscall(SYS_capset, &_header, _saved); }

private:
    __user_cap_header_struct _header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct _saved[2] = {};
};

} // namespace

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
};

void TestSettings::cleanup()
{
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
    const QColor invalid;
    QTest::newRow("no file") << QByteArray() << false
                             << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white) << 25;
    QTest::newRow("only Fps=50: colours invalid") << QByteArray("[General]\nFps=50\n") << true
                                                  << invalid << invalid << invalid << 50;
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
    QVERIFY(readIni().contains("Color2=#ff0000\n"));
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
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("read-only file") << false;
}

void TestSettings::failedSaveIsReportedAndKeepsOldFile()
{
    QFETCH(bool, readOnlyFolder);
    const QByteArray old("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");
    writeIni(old);
    const QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    if (readOnlyFolder)
        QCOMPARE(chmod(folder.constData(), 0555), 0);
    else
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup));

    QtLumivane widget;
    widget.setColor1(Qt::red);
    QString reason;
    {
        PermissionsEnforced enforced;
        // The failure must be real, or this test proves nothing.
        QFile probe(readOnlyFolder ? QCoreApplication::applicationDirPath() + QStringLiteral("/probe")
                                   : iniPath());
        QVERIFY(!probe.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(!widget.saveSettings(&reason));
    }
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readIni(), old);

    // Nothing of the failed write lingers: once the folder is writable
    // again, the next reader sees the old values.
    cleanup();
    writeIni(old);
    QtLumivane reader;
    QCOMPARE(reader.color1(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(reader.fps(), 42);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
