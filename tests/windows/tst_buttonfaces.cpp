// SPDX-License-Identifier: MIT
// The settings dialog's colour buttons on a real window of the Windows
// platform, drawn by the style Windows programs get (windowsvista): a
// capture of the shown window holds each button's colour at its centre and
// all over its face.
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QtPlugin>
#include <QtTest>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)

class TestButtonFaces : public QObject
{
    Q_OBJECT

private slots:
    void facesShowTheirColours();

private:
    void checkFaces(Lumivane3F &dialog, const QList<QtButtonColor *> &buttons, const QColor *colours);
};

void TestButtonFaces::facesShowTheirColours()
{
    QCOMPARE(QApplication::style()->objectName(), QStringLiteral("windowsvista"));
    Lumivane3F dialog;
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QCOMPARE(buttons.size(), 3);
    const QColor colours[] = { QColor(0xff, 0x80, 0x00), QColor(0x00, 0x00, 0xff), QColor(0xff, 0xff, 0xff) };
    for (int i = 0; i < 3; ++i)
        buttons[i]->setColor(colours[i]);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Unfocused, then each focused as Tab focuses it: the focus frame
    // stays outside the face.
    for (int focused = -1; focused < 3; ++focused) {
        if (focused >= 0) {
            dialog.setAttribute(Qt::WA_KeyboardFocusChange);
            buttons[focused]->setFocus(Qt::TabFocusReason);
            QVERIFY(buttons[focused]->hasFocus());
            // Painted and put on the screen at once.
            dialog.repaint();
        }
        checkFaces(dialog, buttons, colours);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestButtonFaces::checkFaces(Lumivane3F &dialog, const QList<QtButtonColor *> &buttons, const QColor *colours)
{
    for (int i = 0; i < 3; ++i) {
        // What the window shows there, as the window system hands it out:
        // the centre, and the whole face inside the border, in the colour.
        const QRect face(buttons[i]->mapTo(&dialog, QPoint()), buttons[i]->size());
        const auto capture = [&] {
            return dialog.screen()->grabWindow(dialog.winId(), face.x(), face.y(), face.width(), face.height()).toImage();
        };
        QTRY_COMPARE(QColor(capture().pixel(face.width() / 2, face.height() / 2)), colours[i]);
        const QImage shown = capture();
        int other = 0;
        for (int y = 2; y < shown.height() - 2; ++y)
            for (int x = 2; x < shown.width() - 2; ++x)
                other += QColor(shown.pixel(x, y)) != colours[i];
        QCOMPARE(other, 0);
    }
}

QTEST_MAIN(TestButtonFaces)
#include "tst_buttonfaces.moc"
