// SPDX-License-Identifier: MIT
// The modes in a build with per-user settings: every effect widget reads
// $XDG_CONFIG_HOME/lumivane/Lumivane.ini, the dialog's OK writes it and
// makes its folder, and nothing is read or written beside the executable.
#include "dialog/lumivane3f.h"
#include "effect/qtlumivane.h"
#include "support/inifixture.h"
#include "support/permissionsenforced.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestUserSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void widgetsReadTheUsersFile();
    void okMakesTheFolderAndFile();
    void failureGivesNoAdviceAboutTheProgramsFolder();
    void rootLeavesAUsersLinkAlone();

private:
    QString userIni() const { return _config->path() + QStringLiteral("/lumivane/Lumivane.ini"); }

    QScopedPointer<QTemporaryDir> _config;
};

namespace {

QPushButton *okButton(Lumivane3F &dialog)
{
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

void TestUserSettings::init()
{
    _config.reset(new QTemporaryDir);
    QVERIFY(_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_config->path()));
    QFile::remove(iniPath());
}

void TestUserSettings::cleanup()
{
    chmod(QFile::encodeName(_config->path()).constData(), 0700);
    _config.reset();
    QFile::remove(iniPath());
}

// The saver's and the preview's windows are effect widgets, as is the
// dialog's preview: what one reads, all read. A file beside the executable
// is not theirs.
void TestUserSettings::widgetsReadTheUsersFile()
{
    writeIni("[General]\nColor1=#00ff00\nFps=12\n");
    QVERIFY(QDir(_config->path()).mkdir(QStringLiteral("lumivane")));
    writeFile(userIni(), "[General]\nColor1=#ff0000\nColor2=#ff0000\nColor3=#ff0000\nFps=30\n");
    QtLumivane widget;
    QCOMPARE(widget.settingsFile(), userIni());
    QCOMPARE(widget.color1(), QColor(Qt::red));
    QCOMPARE(widget.fps(), 30);
    Lumivane3F dialog;
    QCOMPARE(dialog.findChild<QSlider *>()->value(), 30);
}

void TestUserSettings::okMakesTheFolderAndFile()
{
    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(readFile(userIni()), QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=90\n"));
    struct stat folder;
    QCOMPARE(stat(QFile::encodeName(_config->path() + QStringLiteral("/lumivane")).constData(), &folder), 0);
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    QVERIFY(!QFile::exists(iniPath()));
}

// Making the program's folder writable is no advice for a file of the
// user's own: the message names the user's folder and the system's reason.
void TestUserSettings::failureGivesNoAdviceAboutTheProgramsFolder()
{
    QCOMPARE(chmod(QFile::encodeName(_config->path()).constData(), 0500), 0);
    Lumivane3F dialog;
    dialog.show();
    {
        PermissionsEnforced enforced;
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    }
    QVERIFY(dialog.isVisible());
    auto *warning = dialog.findChild<QMessageBox *>();
    QVERIFY(warning);
    const QString text = warning->text();
    QVERIFY2(text.contains(userIni()), qPrintable(text));
    // The folder that could not be made in, not the one that is missing.
    QVERIFY2(text.contains(QLatin1Char(' ') + _config->path() + QLatin1Char(' ')), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(strerror(EACCES))), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("beside the program")), qPrintable(text));
    warning->accept();
    dialog.reject();
}

// Root run with a user's HOME (su without "-"): the user's link from the
// settings file to a file of root's, as /etc/environment, is not written
// through; OK says why and the dialog stays open.
void TestUserSettings::rootLeavesAUsersLinkAlone()
{
    if (geteuid() != 0)
        QSKIP("only root writes for another user");
    const uid_t user = 65534;
    const QString home = _config->path() + QStringLiteral("/home");
    const QString standIn = _config->path() + QStringLiteral("/environment");
    const QByteArray rootsText("PATH=/usr/bin\n");
    writeFile(standIn, rootsText);
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/lumivane")));
    const QString ini = home + QStringLiteral("/.config/lumivane/Lumivane.ini");
    QVERIFY(QFile::link(standIn, ini));
    for (const QString &part : { home, home + QStringLiteral("/.config"), home + QStringLiteral("/.config/lumivane"), ini })
        QCOMPARE(lchown(QFile::encodeName(part).constData(), user, user), 0);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });

    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    auto *warning = dialog.findChild<QMessageBox *>();
    QVERIFY(warning);
    QVERIFY2(warning->text().contains(QStringLiteral("root")), qPrintable(warning->text()));
    warning->accept();
    QCOMPARE(readFile(standIn), rootsText);
    QVERIFY(QFileInfo(ini).isSymLink());
}

LUMIVANE_TEST_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
