// SPDX-License-Identifier: MIT
// The colour buttons of the settings dialog: their faces, their colour in
// words, and the colour chooser they open.
// CTest runs this program from a temporary copy of its directory.
#include "dialog/colorchooser.h"
#include "dialog/colorwords.h"
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "effect/qtlumivane.h"
#include "effect/referencefield.h"
#include "effect/wavefield.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

// Checks the colour button alone, by the pixels it paints, and inside the whole settings dialog,
// where a picked colour is followed from the chooser to the preview and the settings file. The
// data functions fill tables whose columns the test functions of the same stem fetch by name. The
// settings file is the state the tests share, so it is removed between them. A chooser blocks the
// click that opens it, so whatever answers it has to be set up before that click.
class TestColorButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    // Qt Test calls this before each data row, not once per function, so no row starts from a file
    // that an earlier row saved.
    void init() { QFile::remove(iniPath()); }
    void colorButton_data();
    void colorButton();
    void buttonFaceShowsExactColor_data();
    void buttonFaceShowsExactColor();
    void cancelledColorDialogChangesNothing();
    void acceptedColorDialog_data();
    void acceptedColorDialog();
    void colorWords_data();
    void colorWords();
};

void TestColorButton::colorButton_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    QTest::newRow("orange") << QColor(255, 128, 0) << QStringLiteral("#ff8000") << QStringLiteral("orange");
    // The alpha of 100 must survive in the signal's argument, yet be absent from the name, the
    // style sheet and color().
    QTest::newRow("alpha stays out of the style") << QColor(1, 2, 3, 100) << QStringLiteral("#010203")
                                                  << QStringLiteral("black");
}

void TestColorButton::colorButton()
{
    QFETCH(QColor, color);
    QFETCH(QString, name);
    QFETCH(QString, words);
    // Black differs from the colour of both rows (the second is #010203), so setColor makes a real
    // change in each.
    QtButtonColor button(Qt::black);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy changed(&button, SIGNAL(colorChanged(const QColor &)));
    button.setColor(color);
    QVERIFY2(button.styleSheet().contains(QStringLiteral("background-color: ") + name), qPrintable(button.styleSheet()));
    // Said in words, then as #rrggbb.
    QCOMPARE(button.accessibleDescription(), words + QStringLiteral(", ") + name);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), color); // as passed, alpha included
    // The three-argument QColor has alpha 255, so the second row expects (1, 2, 3, 255) here
    // although the signal carried 100.
    QCOMPARE(button.color(), QColor(color.red(), color.green(), color.blue()));
}

void TestColorButton::buttonFaceShowsExactColor_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("focused");
    // The styles this program runs with: Fusion on Linux, windowsvista on
    // Windows (where the plain Windows style is the fallback). Focus by the
    // keyboard is what makes styles draw their focus indication.
    for (const char *style : { "Fusion", "Windows", "windowsvista" }) {
        // A style the toolkit lacks gets no rows instead of failing: with Fusion and Windows but
        // no windowsvista, four rows remain.
        if (!QStyleFactory::keys().contains(QLatin1String(style), Qt::CaseInsensitive))
            continue;
        QTest::addRow("%s", style) << QString::fromLatin1(style) << false;
        QTest::addRow("%s, focused by Tab", style) << QString::fromLatin1(style) << true;
    }
}

void TestColorButton::buttonFaceShowsExactColor()
{
    QFETCH(QString, style);
    QFETCH(bool, focused);
    // The name is kept rather than the pointer, because setStyle deletes the application's
    // previous style object.
    const QString previous = QApplication::style()->objectName();
    QApplication::setStyle(style);
    QPushButton plain;
    // Measured after setStyle, since the size hint of a push button depends on the style.
    const int plainHeight = plain.sizeHint().height();
    for (const QColor &color : { QColor(0, 0, 255), QColor(255, 128, 0), QColor(255, 255, 255), QColor(0, 0, 0) }) {
        QWidget window;
        auto *button = new QtButtonColor(color, &window);
        const QSize laidOut = button->sizeHint().expandedTo(button->minimumSize()); // as a layout takes it
        // The window has no layout to size the button, so the test gives it the size a layout
        // would.
        button->resize(laidOut);
        if (focused) {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // The button is the window's only child, so a single Tab reaches it; the window must
            // be active first for the button to have focus.
            QTest::keyClick(&window, Qt::Key_Tab);
            QVERIFY(button->hasFocus());
        }
        const QImage face = button->grab().toImage();
        QCOMPARE(QColor(face.pixel(face.width() / 2, face.height() / 2)), color);
        // The whole face inside the frame, not only its centre.
        const int frame = 2 * qMax(1, int(button->devicePixelRatioF()));
        // The frame left out is two logical pixels in device pixels, with the ratio cut to a whole
        // number. At ratio 2 it is 4, so a 100 by 40 image is scanned from x 4 to 95 and y 4 to
        // 35.
        int other = 0;
        for (int y = frame; y < face.height() - frame; ++y)
            for (int x = frame; x < face.width() - frame; ++x)
                other += QColor(face.pixel(x, y)) != color;
        // Counting all the differing pixels, rather than stopping at the first, lets a failure
        // show how much of the face is off.
        QCOMPARE(other, 0);
        // Laid out as tall as the style's other push buttons.
        QCOMPARE(laidOut.height(), plainHeight);
    }
    QApplication::setStyle(previous);
}

void TestColorButton::cancelledColorDialogChangesNothing()
{
    QWidget parent;
    auto *button = new QtButtonColor(QColor(10, 20, 30), &parent);
    parent.show();
    QSignalSpy changed(button, SIGNAL(colorChanged(const QColor &)));
    QColor offered;
    // Queued before the click, because click() does not return while the chooser is open; the
    // timer fires inside the chooser's own event loop.
    QTimer::singleShot(0, button, [&offered] {
        auto *dialog = qobject_cast<ColorChooser *>(QApplication::activeModalWidget());
        // On failure this leaves only the lambda; offered then stays an invalid colour, which the
        // comparison after the click rejects.
        QVERIFY(dialog);
        offered = dialog->currentColor();
        dialog->reject();
    });
    button->click();
    QCOMPARE(offered, QColor(10, 20, 30)); // opens on the colour shown
    QCOMPARE(changed.count(), 0);
    QCOMPARE(button->color(), QColor(10, 20, 30));
}

void TestColorButton::acceptedColorDialog_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("chosen");
    // The index counts from 0 and the row names from 1, as the Color1 to Color3 keys do.
    QTest::newRow("button 1") << 0 << QColor(0xc8, 0x32, 0x14);
    QTest::newRow("button 2") << 1 << QColor(0x14, 0xc8, 0x32);
    QTest::newRow("button 3") << 2 << QColor(0x32, 0x14, 0xc8);
    // Accepting the colour already shown must still give one colorChanged, while the expected
    // palette and file stay as they were.
    QTest::newRow("button 2, the colour it shows") << 1 << QColor(0x44, 0x55, 0x66);
}

// The colour picked for one button reaches that button, that colour of the
// preview (its palette and the frame it renders) and, after OK, that key of
// the settings file, and nothing else.
void TestColorButton::acceptedColorDialog()
{
    QFETCH(int, index);
    QFETCH(QColor, chosen);
    writeIni(kStored);
    // The colours stored for Color1 to Color3, in button order. Only the picked entry is replaced
    // below, so the later loop also checks that the other two buttons and preview colours stay
    // put.
    QVector<QColor> expected { QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0x77, 0x88, 0x99) };
    // Taken before the entry is overwritten: the chooser must open on it, and it is the text to be
    // replaced in the expected file.
    const QColor shown = expected[index];
    expected[index] = chosen;

    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The test relies on the buttons being found in Color1 to Color3 order, since one index
    // selects the button, the preview colour and the file key.
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QCOMPARE(buttons.size(), 3);
    QSignalSpy changed(buttons[index], SIGNAL(colorChanged(const QColor &)));
    // The frame the preview shows as the change arrives: later frames may
    // follow before the chooser's loop returns.
    QImage shownAtChange;
    // Direct connections run in the order they were made, so this one runs after any the dialog
    // made to the signal while it was built.
    connect(buttons[index], &QtButtonColor::colorChanged, &dialog,
            [&shownAtChange, &dialog] { shownAtChange = *dialog.preview()->image(); });
    QColor offered;
    // Must come before the click, which returns only when the chooser has closed.
    acceptColorDialog(chosen, &offered, &dialog);
    QTest::mouseClick(buttons[index], Qt::LeftButton);
    QCOMPARE(offered, shown);
    QCOMPARE(changed.count(), 1);

    QtLumivane *preview = dialog.preview();
    const QVector<QColor> previewColors { preview->color1(), preview->color2(), preview->color3() };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons[i]->color(), expected[i]);
        QCOMPARE(previewColors[i], expected[i]);
    }
    const int w = preview->width();
    const int h = preview->height();
    const int half = w / 2;
    const QRgb *palette = preview->waveField().palette();
    for (int i = 0; i < w; ++i) {
        // The second blend takes the odd column. At width 5, half is 2: entries 0 and 1 blend the
        // first two colours over 2 steps, entries 2 to 4 the last two at positions 0 to 2 of 3.
        const QRgb entry = i < half ? Reference::blend(expected[0], expected[1], i, half)
                                    : Reference::blend(expected[1], expected[2], i - half, w - half);
        QCOMPARE(palette[i], entry);
    }
    // A colour change renders frame 0 again at once.
    QCOMPARE(shownAtChange, Reference::Field().frame(w, h, 0, expected[0], expected[1], expected[2]));

    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QByteArray written = kStored;
    // Including the key confines the replacement to one setting: index 1 turns "Color2=#445566"
    // into "Color2=#14c832". Comparing the whole file then shows that nothing else was altered.
    const QByteArray key = "Color" + QByteArray::number(index + 1) + '=';
    written.replace(key + shown.name().toLatin1(), key + chosen.name().toLatin1());
    QCOMPARE(readIni(), written);
}

void TestColorButton::colorWords_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("words");
    QTest::newRow("black") << QColor(0, 0, 0) << QStringLiteral("black");
    QTest::newRow("white") << QColor(255, 255, 255) << QStringLiteral("white");
    QTest::newRow("near white") << QColor(0xef, 0xef, 0xef) << QStringLiteral("light grey");
    QTest::newRow("mid grey") << QColor(0x77, 0x77, 0x77) << QStringLiteral("grey");
    // The channels differ by at most 2, a tint too slight to be named as a hue.
    QTest::newRow("dark scheme window") << QColor(0x30, 0x2f, 0x2e) << QStringLiteral("dark grey");
    QTest::newRow("pure red") << QColor(255, 0, 0) << QStringLiteral("red");
    // Hue is a circle: this one is near 351 degrees, just short of the 360 where red starts again.
    QTest::newRow("red past magenta") << QColor(255, 0, 40) << QStringLiteral("red");
    QTest::newRow("orange") << QColor(255, 128, 0) << QStringLiteral("orange");
    QTest::newRow("yellow") << QColor(255, 255, 0) << QStringLiteral("yellow");
    QTest::newRow("green") << QColor(0, 200, 0) << QStringLiteral("green");
    QTest::newRow("dark green") << QColor(0x12, 0xab, 0x34) << QStringLiteral("dark green");
    QTest::newRow("cyan") << QColor(0, 255, 255) << QStringLiteral("cyan");
    QTest::newRow("blue") << QColor(0, 0, 255) << QStringLiteral("blue");
    QTest::newRow("violet") << QColor(128, 0, 255) << QStringLiteral("violet");
    QTest::newRow("magenta") << QColor(255, 0, 255) << QStringLiteral("magenta");
    QTest::newRow("navy") << QColor(0, 0, 128) << QStringLiteral("navy blue");
    // Less saturated than the pure navy above, so it must not take that name.
    QTest::newRow("blue-grey, no navy") << QColor(0x12, 0x34, 0x56) << QStringLiteral("dark blue");
    QTest::newRow("very dark") << QColor(0x11, 0x22, 0x33) << QStringLiteral("very dark blue");
    QTest::newRow("pastel") << QColor(0xcc, 0xdd, 0xff) << QStringLiteral("very light blue");
    QTest::newRow("light red is pink") << QColor(0xff, 0x80, 0x80) << QStringLiteral("pink");
    QTest::newRow("muted") << QColor(0x80, 0x60, 0x60) << QStringLiteral("greyish red");
    // The families a hue and a lightness alone misname.
    QTest::newRow("brown, a greyed red") << QColor(0xa5, 0x2a, 0x2a) << QStringLiteral("brown");
    QTest::newRow("saddle brown, a dark orange") << QColor(0x8b, 0x45, 0x13) << QStringLiteral("brown");
    QTest::newRow("dark brown") << QColor(0x4a, 0x25, 0x0a) << QStringLiteral("dark brown");
    QTest::newRow("dark red stays red") << QColor(0x80, 0, 0) << QStringLiteral("dark red");
    // Brown #a52a2a and this share hue 0 and differ mainly in HSL saturation, about 59% against
    // 68%; the two rows hold the border between brown and red.
    QTest::newRow("firebrick stays red") << QColor(0xb2, 0x22, 0x22) << QStringLiteral("red");
    QTest::newRow("tan, a pale orange") << QColor(0xd2, 0xb4, 0x8c) << QStringLiteral("tan");
    QTest::newRow("beige") << QColor(0xf5, 0xf5, 0xdc) << QStringLiteral("beige");
    // Close in hue to the tan above, 30 degrees against 34, but fully saturated, so it keeps the
    // name orange.
    QTest::newRow("light orange stays orange") << QColor(0xff, 0xc0, 0x80) << QStringLiteral("light orange");
    QTest::newRow("pink, a pale red") << QColor(0xff, 0xc0, 0xcb) << QStringLiteral("light pink");
    QTest::newRow("hot pink") << QColor(0xff, 0x69, 0xb4) << QStringLiteral("pink");
    QTest::newRow("deep pink") << QColor(0xff, 0x14, 0x93) << QStringLiteral("pink");
    QTest::newRow("near-black keeps its hue") << QColor(0x0d, 0x0d, 0x1a) << QStringLiteral("near-black blue");
    QTest::newRow("near-black green") << QColor(0, 0x10, 0) << QStringLiteral("near-black green");
    QTest::newRow("olive") << QColor(0x80, 0x80, 0) << QStringLiteral("dark yellow");
    QTest::newRow("teal") << QColor(0, 0x80, 0x80) << QStringLiteral("dark cyan");
}

// A colour in words: its hue and lightness, greys by lightness alone.
void TestColorButton::colorWords()
{
    QFETCH(QColor, color);
    QFETCH(QString, words);
    QCOMPARE(ColorWords::describe(color), words);
}

LUMIVANE_DIALOG_TEST_MAIN(TestColorButton)
#include "tst_colorbutton.moc"
