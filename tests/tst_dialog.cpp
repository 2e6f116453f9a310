// SPDX-License-Identifier: MIT
// The settings dialog and its colour buttons. CTest runs this program from a
// temporary copy of its directory, once per forced logical DPI.
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "effect/qtlumivane.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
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

void writeIni(const QByteArray &contents)
{
    static int written = 0;
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.flush();
    // QSettings trusts its cache while size and time stay: give each file its own time.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + ++written),
                             QFileDevice::FileModificationTime));
}

QByteArray readIni()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QPushButton *button(Lumivane3F &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

QLabel *fpsLabel(Lumivane3F &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().startsWith(QLatin1String("Frames per second")))
            return label;
    return nullptr;
}

// Root ignores permission bits through these capabilities; dropping them
// from this thread makes a read-only folder really refuse writes.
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

const QByteArray kStored("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    void init() { QFile::remove(iniPath()); }
    void colorButton_data();
    void colorButton();
    void cancelledColorDialogChangesNothing();
    void sizesFollowDpi_data();
    void sizesFollowDpi();
    void creditsAndFlags();
    void sliderStartsFromStoredRate_data();
    void sliderStartsFromStoredRate();
    void sliderDrivesLabelAndPreview();
    void okWrites();
    void closingWithoutOkWritesNothing_data();
    void closingWithoutOkWritesNothing();
    void failedSaveKeepsDialogOpen();
    void unusableFileKeepsDialogOpen_data();
    void unusableFileKeepsDialogOpen();
};

void TestDialog::colorButton_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("orange") << QColor(255, 128, 0) << QStringLiteral("background-color: #ff8000");
    QTest::newRow("alpha stays out of the style") << QColor(1, 2, 3, 100)
                                                  << QStringLiteral("background-color: #010203");
}

void TestDialog::colorButton()
{
    QFETCH(QColor, color);
    QFETCH(QString, styleSheet);
    QtButtonColor button(Qt::black);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy changed(&button, SIGNAL(colorChanged(const QColor &)));
    button.setColor(color);
    QCOMPARE(button.styleSheet(), styleSheet);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), color); // as passed, alpha included
    QCOMPARE(button.color(), QColor(color.red(), color.green(), color.blue()));
}

void TestDialog::cancelledColorDialogChangesNothing()
{
    QWidget parent;
    auto *button = new QtButtonColor(QColor(10, 20, 30), &parent);
    parent.show();
    QSignalSpy changed(button, SIGNAL(colorChanged(const QColor &)));
    QColor offered;
    QTimer::singleShot(0, [&offered] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        offered = dialog->currentColor();
        dialog->reject();
    });
    button->click();
    QCOMPARE(offered, QColor(10, 20, 30)); // opens on the colour shown
    QCOMPARE(changed.count(), 0);
    QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #0a141e"));
}

void TestDialog::sizesFollowDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("previewHeight");
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("pixelSizes");
    QTest::newRow("dpi72") << 72 << 158 << 288 << QVector<int>{ 18, 14, 10 };
    QTest::newRow("dpi96") << 96 << 211 << 384 << QVector<int>{ 24, 19, 13 };
    QTest::newRow("dpi120") << 120 << 264 << 480 << QVector<int>{ 30, 24, 17 };
    QTest::newRow("dpi144") << 144 << 316 << 576 << QVector<int>{ 36, 28, 20 };
    QTest::newRow("dpi192") << 192 << 422 << 768 << QVector<int>{ 48, 38, 27 };
}

void TestDialog::sizesFollowDpi()
{
    QFETCH(int, dpi);
    QFETCH(int, previewHeight);
    QFETCH(int, width);
    QFETCH(QVector<int>, pixelSizes);
    Lumivane3F dialog;
    // The DPI is fixed per process (QT_FONT_DPI): CTest runs one row per DPI.
    if (dialog.logicalDpiY() != dpi)
        QSKIP("this process runs at another DPI");
    QCOMPARE(dialog.logicalDpiX(), dpi);
    QCOMPARE(dialog.preview()->height(), previewHeight);
    QCOMPARE(dialog.width(), width);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // not resizable
    const auto labels = dialog.preview()->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 5);
    QCOMPARE(labels[0]->font().pixelSize(), pixelSizes[0]);
    QCOMPARE(labels[1]->font().pixelSize(), pixelSizes[1]);
    for (int i = 2; i < 5; ++i)
        QCOMPARE(labels[i]->font().pixelSize(), pixelSizes[2]);
}

void TestDialog::creditsAndFlags()
{
    Lumivane3F dialog;
    const auto labels = dialog.preview()->findChildren<QLabel *>();
    QCOMPARE(labels[0]->text(), QStringLiteral("Lumivane Qt"));
    QCOMPARE(labels[0]->font().weight(), int(QFont::Bold));
    QCOMPARE(labels[0]->font().family(), QStringLiteral("Times new roman"));
    QCOMPARE(labels[1]->font().family(), QStringLiteral("Times new roman"));
    QCOMPARE(labels[3]->text().count(QLatin1Char('\n')), 1);
    QCOMPARE(labels[3]->alignment(), Qt::AlignHCenter);
    for (QLabel *label : labels)
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color : white; }"));
    QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
    QVERIFY(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->icon().isNull());
    QVERIFY(!button(dialog, QDialogButtonBox::Cancel)->icon().isNull());
}

void TestDialog::sliderStartsFromStoredRate_data()
{
    QTest::addColumn<QByteArray>("fps");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("rate");
    QTest::newRow("no file") << QByteArray() << 25 << 25;
    QTest::newRow("5 below the range") << QByteArray("5") << 10 << 5;
    QTest::newRow("150 above the range") << QByteArray("150") << 100 << 150;
}

void TestDialog::sliderStartsFromStoredRate()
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
    QCOMPARE(fpsLabel(dialog)->text(), QStringLiteral("Frames per second (%1):").arg(rate));
    QCOMPARE(dialog.preview()->findChild<QTimer *>()->interval(), 1000 / rate);
}

void TestDialog::sliderDrivesLabelAndPreview()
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
        QCOMPARE(fpsLabel(dialog)->text(), QStringLiteral("Frames per second (%1):").arg(value));
        QCOMPARE(dialog.preview()->findChild<QTimer *>()->interval(), 1000 / value);
    }
    QVERIFY(!QFile::exists(iniPath())); // the slider writes nothing
}

void TestDialog::okWrites()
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

void TestDialog::closingWithoutOkWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestDialog::closingWithoutOkWritesNothing()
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

void TestDialog::failedSaveKeepsDialogOpen()
{
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    dialog.findChild<QSlider *>()->setValue(90);
    const QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    QCOMPARE(chmod(folder.constData(), 0555), 0);
    {
        PermissionsEnforced enforced;
        QFile probe(QCoreApplication::applicationDirPath() + QStringLiteral("/probe"));
        QVERIFY(!probe.open(QIODevice::WriteOnly)); // the failure is real
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }
    chmod(folder.constData(), 0755);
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
void TestDialog::unusableFileKeepsDialogOpen_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("malformed, changed after the start")
        << QByteArray("; mine\n") + kStored + "[Other\na line of text\n" << QStringLiteral("not a settings file");
    QTest::newRow("over 64 KiB") << kStored + QByteArray(64 * 1024, ';') << QStringLiteral("64 KiB");
}

void TestDialog::unusableFileKeepsDialogOpen()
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

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
