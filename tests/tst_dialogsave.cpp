// SPDX-License-Identifier: MIT
// What the settings dialog starts from and what it writes: the rate it
// shows, OK, the ways out without it, and files it must not replace.
// CTest runs this program from a temporary copy of its directory.
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "effect/qtlumivane.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/permissionsenforced.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

class TestDialogSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    void init() { QFile::remove(iniPath()); }
    void sliderStartsFromStoredRate_data();
    void sliderStartsFromStoredRate();
    void sliderDrivesLabelAndPreview();
    void okWrites();
    void closingWithoutOkWritesNothing_data();
    void closingWithoutOkWritesNothing();
    void failedSaveKeepsDialogOpen();
    void unusableFileKeepsDialogOpen_data();
    void unusableFileKeepsDialogOpen();
    void unreadableFileSaidAtOpen();
    void anotherProgramsChangeTold();
    void damagedFileReplacedOnRequest_data();
    void damagedFileReplacedOnRequest();
    void interruptedSaveFinishedAtOpen();
};

void TestDialogSave::sliderStartsFromStoredRate_data()
{
    QTest::addColumn<QByteArray>("fps");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("rate");
    QTest::newRow("no file") << QByteArray() << 25 << 25;
    QTest::newRow("5 below the range") << QByteArray("5") << 10 << 5;
    QTest::newRow("150 above the range") << QByteArray("150") << 100 << 150;
}

void TestDialogSave::sliderStartsFromStoredRate()
{
    QFETCH(QByteArray, fps);
    QFETCH(int, slider);
    QFETCH(int, rate);
    if (!fps.isEmpty())
        writeIni("[General]\nFps=" + fps + '\n');
    Lumivane3F dialog;
    QCOMPARE(dialog.findChild<QSlider *>()->value(), slider);
    // Construction called no slot: the preview and the label keep the stored rate.
    QCOMPARE(dialog.preview()->fps(), rate);
    QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (%1):").arg(rate));
    QCOMPARE(dialog.preview()->findChild<QTimer *>()->interval(), 1000 / rate);
}

void TestDialogSave::sliderDrivesLabelAndPreview()
{
    Lumivane3F dialog;
    QSlider *slider = dialog.findChild<QSlider *>();
    QCOMPARE(slider->minimum(), 10);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->tickInterval(), 5);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBothSides);
    QVERIFY(slider->hasTracking()); // every value passed while dragging counts
    for (int value = 10; value <= 100; ++value) {
        slider->setValue(value);
        QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (%1):").arg(value));
        QCOMPARE(dialog.preview()->findChild<QTimer *>()->interval(), 1000 / value);
    }
    QVERIFY(!QFile::exists(iniPath())); // the slider writes nothing
}

void TestDialogSave::okWrites()
{
    Lumivane3F dialog;
    dialog.show();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readIni(), QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n"));

    Lumivane3F changed;
    changed.show();
    changed.findChild<QSlider *>()->setValue(60);
    changed.findChildren<QtButtonColor *>().at(1)->setColor(Qt::red);
    QTest::mouseClick(button(changed, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(readIni(), QByteArray("[General]\nColor1=#000000\nColor2=#ff0000\nColor3=#ffffff\nFps=60\n"));
}

void TestDialogSave::closingWithoutOkWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestDialogSave::closingWithoutOkWritesNothing()
{
    QFETCH(QString, how);
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QSlider *>()->setValue(90);
    dialog.findChildren<QtButtonColor *>().at(0)->setColor(Qt::green);
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(readIni(), kStored);
}

void TestDialogSave::failedSaveKeepsDialogOpen()
{
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    const QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    QCOMPARE(chmod(folder.constData(), 0555), 0);
    // A writable file in a read-only folder would be rewritten in place.
    QCOMPARE(chmod(QFile::encodeName(iniPath()).constData(), 0444), 0);
    {
        PermissionsEnforced enforced;
        QFile probe(QCoreApplication::applicationDirPath() + QStringLiteral("/probe"));
        QVERIFY(!probe.open(QIODevice::WriteOnly)); // the failure is real
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }
    chmod(folder.constData(), 0755);
    chmod(QFile::encodeName(iniPath()).constData(), 0644);
    QVERIFY(dialog.isVisible());
    auto *warning = dialog.findChild<QMessageBox *>();
    QVERIFY(warning);
    QVERIFY(warning->text().contains(QStringLiteral("Lumivane.ini")));
    QVERIFY(warning->text().contains(QCoreApplication::applicationDirPath()));
    QCOMPARE(readIni(), kStored);
    warning->accept();

    // With the folder writable again, OK saves the choice that was kept.
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(readIni().contains("Fps=90\n"));
}

// A file OK must not replace: the dialog stays open and says why, and the
// file is left byte for byte, also after it changed behind the dialog.
void TestDialogSave::unusableFileKeepsDialogOpen_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("malformed, changed after the start")
        << QByteArray("; mine\n") + kStored + "[Other\na line of text\n" << QStringLiteral("not a settings file");
    QTest::newRow("over 64 KiB") << kStored + QByteArray(64 * 1024, ';') << QStringLiteral("64 KiB");
}

void TestDialogSave::unusableFileKeepsDialogOpen()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    writeIni(contents);
    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    }
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    auto *warning = dialog.findChild<QMessageBox *>();
    QVERIFY(warning);
    QVERIFY2(warning->text().contains(reason), qPrintable(warning->text()));
    QCOMPARE(readIni(), contents);
    warning->accept();
    dialog.reject();
}

// A file that cannot be read is said as the dialog opens, before the user
// chooses anything.
void TestDialogSave::unreadableFileSaidAtOpen()
{
    writeIni(kStored);
    const QByteArray ini = QFile::encodeName(iniPath());
    QCOMPARE(chmod(ini.constData(), 0), 0);
    std::unique_ptr<Lumivane3F> dialog;
    {
        PermissionsEnforced enforced;
        dialog = std::make_unique<Lumivane3F>();
    }
    chmod(ini.constData(), 0644);
    dialog->show();
    auto *warning = dialog->findChild<QMessageBox *>();
    QVERIFY(warning);
    QVERIFY2(warning->text().contains(QStringLiteral("cannot be read")), qPrintable(warning->text()));
    warning->accept();
    dialog->reject();
    QCOMPARE(readIni(), kStored);
}

// OK over another program's change to the same value: the user's choice is
// saved, and a message says so before the dialog ends.
void TestDialogSave::anotherProgramsChangeTold()
{
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    writeIni(QByteArray(kStored).replace("Color1=#112233", "Color1=#00ff00"));
    dialog.findChildren<QtButtonColor *>().at(0)->setColor(Qt::red);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(readIni().contains("Color1=#ff0000\n"));
    auto *notice = dialog.findChild<QMessageBox *>();
    QVERIFY(notice);
    QVERIFY2(notice->text().contains(QStringLiteral("Color1")), qPrintable(notice->text()));
    QVERIFY(dialog.isVisible());
    notice->accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogSave::damagedFileReplacedOnRequest_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// A file of NUL bytes: OK offers to replace it; yes keeps its bytes beside
// the new file and ends the dialog, no leaves both as they were.
void TestDialogSave::damagedFileReplacedOnRequest()
{
    QFETCH(bool, replace);
    const QByteArray nuls(200, '\0');
    writeIni(nuls);
    const QString aside = iniPath() + QStringLiteral(".damaged");
    const auto removed = qScopeGuard([&aside] { QFile::remove(aside); });
    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    auto *question = dialog.findChild<QMessageBox *>();
    QVERIFY(question);
    QVERIFY2(question->text().contains(QStringLiteral("NUL")), qPrintable(question->text()));
    QCOMPARE(readIni(), nuls);
    question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
    QCOMPARE(dialog.isVisible(), !replace);
    if (replace) {
        QVERIFY(readIni().contains("Fps=90\n"));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), nuls);
    } else {
        QCOMPARE(readIni(), nuls);
        QVERIFY(!QFile::exists(aside));
        dialog.reject();
    }
}

// A rewrite in place stopped before it cut the file to length left blanks
// after the new text; the next dialog, opened and cancelled, leaves the
// new text byte for byte.
void TestDialogSave::interruptedSaveFinishedAtOpen()
{
    writeIni(kStored + QByteArray(40, ' '));
    Lumivane3F dialog;
    dialog.show();
    dialog.reject();
    QCOMPARE(readIni(), kStored);
}

LUMIVANE_DIALOG_TEST_MAIN(TestDialogSave)
#include "tst_dialogsave.moc"
