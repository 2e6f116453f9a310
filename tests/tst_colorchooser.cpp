// SPDX-License-Identifier: MIT
// The colour chooser: its title, its size on small screens, its keys and
// the colours of its grids as a screen reader hears them.
// CTest runs this program from a temporary copy of its directory.
#include "dialog/colorchooser.h"
#include "dialog/colorwords.h"
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "dialog/swatchhighlight.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestColorChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    void init() { QFile::remove(iniPath()); }
    void chooserNamesItsColor();
    void chooserFitsTheRoom_data();
    void chooserFitsTheRoom();
    void chooserKeyboard_data();
    void chooserKeyboard();
    void swatchesNamed_data();
    void swatchesNamed();
};

void TestColorChooser::chooserNamesItsColor()
{
    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QString title;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   &dialog, [&title, connection] {
        if (auto *chooser = qobject_cast<ColorChooser *>(QApplication::activeModalWidget())) {
            QObject::disconnect(*connection);
            title = chooser->windowTitle();
            chooser->reject();
        }
    });
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Color 3, wave crests - Select Color"));
}

void TestColorChooser::chooserFitsTheRoom_data()
{
    QTest::addColumn<QRect>("room");
    QTest::newRow("roomy") << kRoomy;
    QTest::newRow("1024x768 at twice the scale") << QRect(0, 0, 512, 384);
    QTest::newRow("320x240") << QRect(0, 0, 320, 240);
}

// With its window frame the chooser fits the room; what does not fit
// scrolls, and the #rrggbb field where the keyboard starts is in sight.
void TestColorChooser::chooserFitsTheRoom()
{
    QFETCH(QRect, room);
    ColorChooser chooser(QColor(0x12, 0x34, 0x56), QStringLiteral("Color"));
    chooser.fitInto(room);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    const QMargins frame = ColorChooser::frameAllowance(&chooser);
    QVERIFY2(chooser.width() + frame.left() + frame.right() <= room.width()
                 && chooser.height() + frame.top() + frame.bottom() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(chooser.width()).arg(chooser.height())));
    auto *scroll = chooser.findChild<QScrollArea *>();
    const QColorDialog *colors = chooser.findChild<QColorDialog *>();
    const bool whole = colors->sizeHint().width() < room.width() / 2 && colors->sizeHint().height() < room.height() / 2;
    if (whole) {
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    }
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("#123456"));
    const QRect inView(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
    QVERIFY(scroll->viewport()->rect().intersects(inView));
    for (auto *button : chooser.findChildren<QPushButton *>()) {
        if (button->parentWidget() == colors || !button->isVisible())
            continue;
        const QRect inChooser(button->mapTo(&chooser, QPoint(0, 0)), button->size());
        QVERIFY(chooser.rect().contains(inChooser));
    }
}

void TestColorChooser::chooserKeyboard_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<bool>("taken");
    const int enter = Qt::Key_Return;
    QTest::newRow("typed, Return") << QStringLiteral("field") << QVector<int>{ enter } << true;
    QTest::newRow("typed, Enter") << QStringLiteral("field") << QVector<int>{ int(Qt::Key_Enter) } << true;
    QTest::newRow("typed, Escape") << QStringLiteral("field") << QVector<int>{ int(Qt::Key_Escape) } << false;
    QTest::newRow("grid, Return unmoved") << QStringLiteral("grid") << QVector<int>{ enter } << true;
    QTest::newRow("grid, Right, Return") << QStringLiteral("grid") << QVector<int>{ int(Qt::Key_Right), enter } << true;
    QTest::newRow("grid, Down, Escape") << QStringLiteral("grid") << QVector<int>{ int(Qt::Key_Down), int(Qt::Key_Escape) }
                                        << false;
}

// The keyboard's ways through the chooser: the #rrggbb field takes a typed
// colour on Return; in a grid of colours Return takes the one the arrow
// keys highlighted, and keeps the colour shown if they moved nowhere;
// Escape keeps the old colour.
void TestColorChooser::chooserKeyboard()
{
    QFETCH(QString, where);
    QFETCH(QVector<int>, keys);
    QFETCH(bool, taken);
    const QColor initial(0x12, 0x34, 0x56);
    ColorChooser chooser(initial, QStringLiteral("Color"));
    QSignalSpy chosen(&chooser, &ColorChooser::colorChosen);
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QColor expected = initial;
    if (where == QLatin1String("field")) {
        // Selected as the focus came, so that typing replaces it.
        QTRY_VERIFY(static_cast<QLineEdit *>(QApplication::focusWidget())->hasSelectedText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("#c83214"));
        expected = QColor(0xc8, 0x32, 0x14);
    } else {
        QWidget *grid = nullptr;
        for (QWidget *child : chooser.findChildren<QWidget *>()) {
            if (!grid && child->inherits("QWellArray"))
                grid = child;
        }
        QVERIFY(grid);
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
    }
    for (int key : qAsConst(keys))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!chooser.isVisible());
    QCOMPARE(chooser.result(), int(taken ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(chosen.count(), taken ? 1 : 0);
    if (!taken)
        return;
    const QColor got = chosen.at(0).at(0).value<QColor>();
    if (keys.size() > 1) {
        // A colour of the basic grid, not the one the chooser opened on.
        QVERIFY(got != initial);
        bool basic = false;
        for (int i = 0; i < 48; ++i)
            basic = basic || QColorDialog::standardColor(i) == got;
        QVERIFY2(basic, qPrintable(got.name()));
    } else {
        QCOMPARE(got, expected);
    }
}

void TestColorChooser::swatchesNamed_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<QVector<int>>("keys");
    const int right = Qt::Key_Right;
    const int down = Qt::Key_Down;
    QTest::newRow("basic, unmoved") << 0 << QVector<int>{};
    QTest::newRow("basic, across") << 0 << QVector<int>{ right, right, right };
    QTest::newRow("basic, down and across") << 0 << QVector<int>{ down, down, right };
    QTest::newRow("basic, last row") << 0 << QVector<int>{ down, down, down, down, down, right };
    QTest::newRow("custom, down and across") << 1 << QVector<int>{ down, right, right };
}

// Arrowing through a grid of colours, a screen reader hears each colour as
// the grid's name, in words and #rrggbb; Space takes that very colour.
void TestColorChooser::swatchesNamed()
{
    QFETCH(int, grid);
    QFETCH(QVector<int>, keys);
    // Custom colours told apart, not the toolkit's all-white ones.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(0x10 * i, 0x80, 0xff - 0x10 * i));
    ColorChooser chooser(QColor(0x12, 0x34, 0x56), QStringLiteral("Color"));
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QVector<QWidget *> grids;
    for (QWidget *child : chooser.findChildren<QWidget *>()) {
        if (child->inherits("QWellArray"))
            grids.append(child);
    }
    QCOMPARE(grids.size(), 2);
    QWidget *const swatches = grids.at(grid);
    swatches->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), swatches);
    for (int key : qAsConst(keys))
        QTest::keyClick(swatches, Qt::Key(key));
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(swatches);
    const QString name = told->text(QAccessible::Name);
    QCOMPARE(told->text(QAccessible::Description),
             grid == 0 ? QStringLiteral("Basic colors") : QStringLiteral("Custom colors"));
    QTest::keyClick(swatches, Qt::Key_Space);
    const QColor taken = chooser.currentColor();
    QCOMPARE(name, ColorWords::describe(taken) + QStringLiteral(", ") + taken.name());

    // The keyboard's highlight is a black and a white band around that
    // very cell, one of which stands out against any colour.
    auto *highlight = swatches->findChild<SwatchHighlight *>();
    QVERIFY(highlight && highlight->isVisible());
    const QRect cell = highlight->cellRect();
    const QImage shown = swatches->grab().toImage();
    const int band = SwatchHighlight::bandWidth();
    QCOMPARE(QColor(shown.pixel(cell.center())), taken);
    for (const QPoint &corner : { cell.topLeft(), cell.bottomRight() })
        QCOMPARE(QColor(shown.pixel(corner)), QColor(Qt::black));
    for (const QPoint &inside : { cell.topLeft() + QPoint(band, band), cell.bottomRight() - QPoint(band, band) })
        QCOMPARE(QColor(shown.pixel(inside)), QColor(Qt::white));
    swatches->clearFocus();
    QTRY_VERIFY(!highlight->isVisible());
}

LUMIVANE_DIALOG_TEST_MAIN(TestColorChooser)
#include "tst_colorchooser.moc"
