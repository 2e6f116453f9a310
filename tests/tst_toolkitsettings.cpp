// SPDX-License-Identifier: MIT
// The toolkit's own settings (the colour dialog's custom colours), run by
// root with a HOME whose folders or links belong to another user: never
// read or written along them. With a HOME of one's own they are kept.
#include "platform/toolkitsettings.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Someone who is not root, to own what root must not write along.
const uid_t kOtherUser = 65534;
const QByteArray kPrecious("root's own file\n");

// Custom colours as the colour dialog keeps them: through the toolkit's
// settings of the user scope, written when the process ends.
void keepCustomColour(const QColor &colour)
{
    QColorDialog::setCustomColor(0, colour);
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.setValue(QStringLiteral("Qt/customColors"), QVariantList { colour.rgb() });
    settings.sync();
}

} // namespace

class TestToolkitSettings : public QObject
{
    Q_OBJECT

private slots:
    void keptAlongOwnFoldersOnly_data();
    void keptAlongOwnFoldersOnly();
};

void TestToolkitSettings::keptAlongOwnFoldersOnly_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("kept");
    // "other": owned by kOtherUser; "link": a symbolic link to root's own
    // file or folder beside HOME.
    QTest::newRow("own HOME") << QStringLiteral("own") << true;
    QTest::newRow("HOME of another user, the file a link to root's") << QStringLiteral("other home, file link") << false;
    QTest::newRow("HOME of another user, .config a link to root's folder")
        << QStringLiteral("other home, folder link") << false;
    QTest::newRow("own HOME, the file another user's link to root's") << QStringLiteral("own home, other's link")
                                                                      << false;
}

void TestToolkitSettings::keptAlongOwnFoldersOnly()
{
    QFETCH(QString, layout);
    QFETCH(bool, kept);
    if (!kept && ::geteuid() != 0)
        QSKIP("only root writes along another user's folders");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString home = top.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    const QString rootFile = top.filePath(QStringLiteral("root-file"));
    const QString rootFolder = top.filePath(QStringLiteral("root-folder"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(rootFolder) && put(rootFile, kPrecious));
    if (layout.contains(QLatin1String("folder link")))
        QVERIFY(QFile::link(rootFolder, config));
    else
        QVERIFY(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/QtProject.conf");
    if (layout.contains(QLatin1String("file link")) || layout.contains(QLatin1String("other's link")))
        QVERIFY(QFile::link(rootFile, file));
    if (layout.startsWith(QLatin1String("other home")))
        QVERIFY(::chown(QFile::encodeName(home).constData(), kOtherUser, kOtherUser) == 0);
    if (layout.contains(QLatin1String("other's link")))
        QVERIFY(::lchown(QFile::encodeName(file).constData(), kOtherUser, kOtherUser) == 0);

    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CONFIG_HOME");
    Platform::guardToolkitSettings();
    keepCustomColour(QColor(0x12, 0x34, 0x56));

    QCOMPARE(contentsOf(rootFile), kPrecious);
    QVERIFY(!QFileInfo::exists(rootFolder + QStringLiteral("/QtProject.conf")));
    QCOMPARE(contentsOf(file).contains("customColors"), kept);
}

LUMIVANE_DIALOG_TEST_MAIN(TestToolkitSettings)
#include "tst_toolkitsettings.moc"
