// SPDX-License-Identifier: MIT
// Which settings file a copy uses, and the question it asks the system
// about the file beside it.
#include "platform/writeaccess.h"
#include "settings/settingslocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Place = SettingsLocation::Place;
Q_DECLARE_METATYPE(Place)

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void mayWrite_data();
    void mayWrite();
};

void TestSettingsLocation::choice_data()
{
    QTest::addColumn<bool>("perUserBuild");
    QTest::addColumn<bool>("perUserWhereUnwritable");
    QTest::addColumn<bool>("besideWritable");
    QTest::addColumn<Place>("place");

    const Place beside = Place::BesideExecutable, perUser = Place::PerUser;
    // Windows: a copy unpacked where the user may write keeps its file
    // there; an installed one (system folder, Program Files) the user's.
    QTest::newRow("windows, writable folder") << false << true << true << beside;
    QTest::newRow("windows, installed copy") << false << true << false << perUser;
    // Linux: beside the program unless built for per-user settings, even
    // where that cannot be written (the dialog then says why).
    QTest::newRow("linux, writable folder") << false << false << true << beside;
    QTest::newRow("linux, unwritable folder") << false << false << false << beside;
    QTest::newRow("per-user build, writable folder") << true << false << true << perUser;
    QTest::newRow("per-user build, unwritable folder") << true << false << false << perUser;
    QTest::newRow("per-user build on windows") << true << true << true << perUser;
}

void TestSettingsLocation::choice()
{
    QFETCH(bool, perUserBuild);
    QFETCH(bool, perUserWhereUnwritable);
    QFETCH(bool, besideWritable);
    QFETCH(Place, place);
    SettingsLocation::Facts facts;
    facts.perUserBuild = perUserBuild;
    facts.perUserWhereUnwritable = perUserWhereUnwritable;
    facts.besideWritable = besideWritable;
    QCOMPARE(SettingsLocation::choose(facts), place);
}

void TestSettingsLocation::mayWrite_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("writable");

    QTest::newRow("writable file") << true << 0644 << 0755 << true;
    QTest::newRow("read-only file in a writable folder") << true << 0444 << 0755 << false;
    QTest::newRow("writable file in a read-only folder") << true << 0644 << 0555 << true;
    QTest::newRow("missing file, writable folder") << false << 0 << 0755 << true;
    QTest::newRow("missing file, read-only folder") << false << 0 << 0555 << false;
    QTest::newRow("missing file, folder not searchable") << false << 0 << 0666 << false;
}

void TestSettingsLocation::mayWrite()
{
    QFETCH(bool, fileExists);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, writable);
    if (!writable && geteuid() == 0)
        QSKIP("root may write whatever the modes say");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/Lumivane.ini"));
    if (fileExists) {
        QFile ini(QFile::decodeName(file));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nColor1=#ff0000\n");
        ini.close();
        QCOMPARE(chmod(file.constData(), mode_t(fileMode)), 0);
    }
    QCOMPARE(chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    QCOMPARE(Platform::mayWriteFile(file), writable);
    // Asking changes nothing: no file made, an existing one kept.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileExists ? 1 : 0);
    chmod(QFile::encodeName(folder).constData(), 0755);
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
