// SPDX-License-Identifier: MIT
// The settings dialog's sizes, its steady controls and its text at twice
// the scale. CTest runs this program from a temporary copy of its
// directory, and again once per forced logical DPI.
#include "dialog/colorchooser.h"
#include "dialog/lumivane3f.h"
#include "effect/qtlumivane.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayoutItem>
#include <QSlider>
#include <QtTest>

class TestDialogSize : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    void init() { QFile::remove(iniPath()); }
    void sizesFollowDpi_data();
    void sizesFollowDpi();
    void fitsTheRoom_data();
    void fitsTheRoom();
    void steadyControls_data();
    void steadyControls();
    void textKeptAtTwiceTheScale();
};

void TestDialogSize::sizesFollowDpi_data()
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

void TestDialogSize::sizesFollowDpi()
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
    // On a screen with room for them, the sizes the DPI asks for.
    dialog.fitInto(kRoomy);
    QCOMPARE(dialog.preview()->height(), previewHeight);
    QCOMPARE(dialog.width(), width);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // not resizable
    const auto labels = dialog.preview()->findChildren<QLabel *>();
    QVERIFY(labels.size() >= 4);
    QCOMPARE(labels[0]->font().pixelSize(), pixelSizes[0]);
    QCOMPARE(labels[1]->font().pixelSize(), pixelSizes[1]);
    for (int i = 2; i < labels.size(); ++i)
        QCOMPARE(labels[i]->font().pixelSize(), pixelSizes[2]);
}

void TestDialogSize::fitsTheRoom_data()
{
    QTest::addColumn<QRect>("room");
    QTest::newRow("800x600") << QRect(0, 0, 800, 600);
    QTest::newRow("1024x768 above a taskbar") << QRect(0, 0, 1024, 728);
    QTest::newRow("640x480") << QRect(0, 0, 640, 480);
    QTest::newRow("second screen 1280x720") << QRect(1920, 0, 1280, 720);
}

// Whatever the DPI, the dialog and its window frame fit the room, every
// control lies inside it at no less than its minimum size, and where the
// room allows, the DPI's own sizes stay.
void TestDialogSize::fitsTheRoom()
{
    QFETCH(QRect, room);
    Lumivane3F dialog;
    dialog.fitInto(kRoomy);
    const QSize full = dialog.size();
    const int fullPreview = dialog.preview()->height();
    const int fullTitle = dialog.preview()->findChild<QLabel *>()->font().pixelSize();

    dialog.fitInto(room);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Room for a window frame: at most a generous title bar and borders.
    const QSize frame(20, 80);
    QVERIFY2(dialog.width() <= room.width() && dialog.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    if (full.width() + frame.width() <= room.width() && full.height() + frame.height() <= room.height()) {
        QCOMPARE(dialog.size(), full);
        QCOMPARE(dialog.preview()->height(), fullPreview);
    } else {
        // The preview gave up height first; its credits shrank with it.
        QVERIFY2(dialog.preview()->height() < fullPreview, qPrintable(QStringLiteral("full %1x%2, now %3x%4").arg(full.width()).arg(full.height()).arg(dialog.width()).arg(dialog.height())));
        QVERIFY(dialog.preview()->findChild<QLabel *>()->font().pixelSize() < fullTitle);
    }
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        if (!child->isVisible() || child->parentWidget() == dialog.preview())
            continue;
        const QRect inDialog(child->mapTo(&dialog, QPoint()), child->size());
        QVERIFY2(dialog.rect().contains(inDialog), child->metaObject()->className());
        const QSize least = QWidgetItem(child).minimumSize(); // what a layout grants at least
        QVERIFY2(child->width() >= least.width() && child->height() >= least.height(),
                 child->metaObject()->className());
    }
    for (QLabel *credit : dialog.preview()->findChildren<QLabel *>())
        QVERIFY(credit->height() >= credit->sizeHint().height());
}

void TestDialogSize::steadyControls_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("default rate") << QByteArray();
    QTest::newRow("stored rate 150") << QByteArray("[General]\nFps=150\n");
}

// Dragging the slider through every rate never moves a control.
void TestDialogSize::steadyControls()
{
    QFETCH(QByteArray, settings);
    if (!settings.isEmpty())
        writeIni(settings);
    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSlider *slider = dialog.findChild<QSlider *>();
    const auto controls = slider->parentWidget()->findChildren<QWidget *>();
    const auto geometries = [&controls] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVector<QRect> all;
        for (const QWidget *control : controls)
            all.append(control->geometry());
        return all;
    };
    const QVector<QRect> before = geometries();
    for (int value : { 10, 99, 100, 55, 100 }) {
        slider->setValue(value);
        QCOMPARE(geometries(), before);
    }
    QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (100):"));
}

// A 1024x768 screen at twice the scale leaves 512x384: with a 192-dpi
// font the dialog fits in it at the user's text size (its margins narrow
// instead), and the credits' shadow shrinks with their text.
void TestDialogSize::textKeptAtTwiceTheScale()
{
    // The desktop's usual 9 points (the offscreen platform's own is larger).
    const QFont previous = QApplication::font();
    QFont usual = previous;
    usual.setPointSize(9);
    QApplication::setFont(usual);
    const auto restore = qScopeGuard([&previous] { QApplication::setFont(previous); });
    Lumivane3F dialog;
    dialog.fitInto(kRoomy);
    const int fullPreview = dialog.preview()->height();
    const auto shadowOffset = [&dialog] {
        auto *credit = dialog.preview()->findChild<QLabel *>();
        return qobject_cast<QGraphicsDropShadowEffect *>(credit->graphicsEffect())->offset().x();
    };
    const qreal fullOffset = shadowOffset();
    const QRect room(0, 0, 512, 384);
    dialog.fitInto(room);
    const QMargins frame = ColorChooser::frameAllowance(&dialog);
    QVERIFY(dialog.width() + frame.left() + frame.right() <= room.width());
    QVERIFY(dialog.height() + frame.top() + frame.bottom() <= room.height());
    QCOMPARE(dialog.font(), QApplication::font());
    const int preview = dialog.preview()->height();
    QVERIFY2(shadowOffset() <= qMax(1.0, fullOffset * preview / fullPreview),
             qPrintable(QStringLiteral("offset %1, %2 at full size").arg(shadowOffset()).arg(fullOffset)));
}

LUMIVANE_DIALOG_TEST_MAIN(TestDialogSize)
#include "tst_dialogsize.moc"
