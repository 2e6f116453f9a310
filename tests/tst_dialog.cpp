// SPDX-License-Identifier: MIT
// The settings dialog and its colour buttons. CTest runs this program from a
// temporary copy of its directory, once per forced logical DPI.
#include "dialog/colorchooser.h"
#include "dialog/colorwords.h"
#include "dialog/creditsshadow.h"
#include "dialog/focusring.h"
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "effect/qtlumivane.h"
#include "effect/referencefield.h"
#include "effect/wavefield.h"
#include "support/imagediff.h"
#include "support/inifixture.h"
#include "support/permissionsenforced.h"
#include "support/testmain.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayoutItem>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

#ifdef LUMIVANE_QT_GUI_PRIVATE
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QPushButton *button(Lumivane3F &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// A text as it shows: without the '&' that marks its mnemonic.
QString shownText(const QString &text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

QLabel *fpsLabel(Lumivane3F &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (shownText(label->text()).startsWith(QLatin1String("Frames per second")))
            return label;
    return nullptr;
}

// The largest difference of one channel between two images of a size.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            largest = qMax(largest, qMax(qAbs(qRed(pa) - qRed(pb)), qAbs(qGreen(pa) - qGreen(pb))));
            largest = qMax(largest, qMax(qAbs(qBlue(pa) - qBlue(pb)), qAbs(qAlpha(pa) - qAlpha(pb))));
        }
    }
    return largest;
}

// Answers the colour dialog that the next button click opens: looks for it
// among the top-level widgets whenever the event loop waits, until its
// modal loop runs, notes the colour it offers, sets the chosen one and
// accepts it. Nothing is answered once the context is gone, should no
// dialog open. A click by the keyboard opens the dialog from a timer, and
// in the loop nested there no timer or posted call of the test would run.
void acceptColorDialog(const QColor &chosen, QColor *offered, QObject *context)
{
    *offered = QColor();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   context, [chosen, offered, connection] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<ColorChooser *>(widget);
            if (dialog && dialog->isVisible()) {
                QObject::disconnect(*connection);
                *offered = dialog->currentColor();
                dialog->setCurrentColor(chosen);
                dialog->accept();
                return;
            }
        }
    });
}

// A screen where the dialog takes the sizes its DPI asks for.
const QRect kRoomy(0, 0, 4000, 3000);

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
    void buttonFaceShowsExactColor_data();
    void buttonFaceShowsExactColor();
    void cancelledColorDialogChangesNothing();
    void acceptedColorDialog_data();
    void acceptedColorDialog();
    void sizesFollowDpi_data();
    void sizesFollowDpi();
    void fitsTheRoom_data();
    void fitsTheRoom();
    void creditsAndFlags();
    void creditsReadableOnAnyPalette();
    void creditsShadowLooksTheSame_data();
    void creditsShadowLooksTheSame();
    void creditsShadowDrawnOnce();
    void steadyControls_data();
    void steadyControls();
    void sliderStartsFromStoredRate_data();
    void sliderStartsFromStoredRate();
    void sliderDrivesLabelAndPreview();
    void accessibleNames();
    void colorWords_data();
    void colorWords();
    void okWrites();
    void closingWithoutOkWritesNothing_data();
    void closingWithoutOkWritesNothing();
    void failedSaveKeepsDialogOpen();
    void unusableFileKeepsDialogOpen_data();
    void unusableFileKeepsDialogOpen();
    void mnemonicsKeepTheWords();
    void keyboardWalk_data();
    void keyboardWalk();
    void newColorToldBeforeFocus();
    void focusRing_data();
    void focusRing();
    void chooserNamesItsColor();
    void chooserFitsTheRoom_data();
    void chooserFitsTheRoom();
    void chooserKeyboard_data();
    void chooserKeyboard();
    void textKeptAtTwiceTheScale();
};

void TestDialog::colorButton_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    QTest::newRow("orange") << QColor(255, 128, 0) << QStringLiteral("#ff8000") << QStringLiteral("orange");
    QTest::newRow("alpha stays out of the style") << QColor(1, 2, 3, 100) << QStringLiteral("#010203")
                                                  << QStringLiteral("black");
}

void TestDialog::colorButton()
{
    QFETCH(QColor, color);
    QFETCH(QString, name);
    QFETCH(QString, words);
    QtButtonColor button(Qt::black);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy changed(&button, SIGNAL(colorChanged(const QColor &)));
    button.setColor(color);
    QVERIFY2(button.styleSheet().contains(QStringLiteral("background-color: ") + name), qPrintable(button.styleSheet()));
    // Said in words, then as #rrggbb.
    QCOMPARE(button.accessibleDescription(), words + QStringLiteral(", ") + name);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), color); // as passed, alpha included
    QCOMPARE(button.color(), QColor(color.red(), color.green(), color.blue()));
}

void TestDialog::buttonFaceShowsExactColor_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("focused");
    // The styles this program runs with: Fusion on Linux, windowsvista on
    // Windows (where the plain Windows style is the fallback). Focus by the
    // keyboard is what makes styles draw their focus indication.
    for (const char *style : { "Fusion", "Windows", "windowsvista" }) {
        if (!QStyleFactory::keys().contains(QLatin1String(style), Qt::CaseInsensitive))
            continue;
        QTest::addRow("%s", style) << QString::fromLatin1(style) << false;
        QTest::addRow("%s, focused by Tab", style) << QString::fromLatin1(style) << true;
    }
}

void TestDialog::buttonFaceShowsExactColor()
{
    QFETCH(QString, style);
    QFETCH(bool, focused);
    const QString previous = QApplication::style()->objectName();
    QApplication::setStyle(style);
    QPushButton plain;
    const int plainHeight = plain.sizeHint().height();
    for (const QColor &color : { QColor(0, 0, 255), QColor(255, 128, 0), QColor(255, 255, 255), QColor(0, 0, 0) }) {
        QWidget window;
        auto *button = new QtButtonColor(color, &window);
        const QSize laidOut = button->sizeHint().expandedTo(button->minimumSize()); // as a layout takes it
        button->resize(laidOut);
        if (focused) {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_Tab);
            QVERIFY(button->hasFocus());
        }
        const QImage face = button->grab().toImage();
        QCOMPARE(QColor(face.pixel(face.width() / 2, face.height() / 2)), color);
        // The whole face inside the frame, not only its centre.
        const int frame = 2 * qMax(1, int(button->devicePixelRatioF()));
        int other = 0;
        for (int y = frame; y < face.height() - frame; ++y)
            for (int x = frame; x < face.width() - frame; ++x)
                other += QColor(face.pixel(x, y)) != color;
        QCOMPARE(other, 0);
        // Laid out as tall as the style's other push buttons.
        QCOMPARE(laidOut.height(), plainHeight);
    }
    QApplication::setStyle(previous);
}

void TestDialog::cancelledColorDialogChangesNothing()
{
    QWidget parent;
    auto *button = new QtButtonColor(QColor(10, 20, 30), &parent);
    parent.show();
    QSignalSpy changed(button, SIGNAL(colorChanged(const QColor &)));
    QColor offered;
    QTimer::singleShot(0, button, [&offered] {
        auto *dialog = qobject_cast<ColorChooser *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        offered = dialog->currentColor();
        dialog->reject();
    });
    button->click();
    QCOMPARE(offered, QColor(10, 20, 30)); // opens on the colour shown
    QCOMPARE(changed.count(), 0);
    QCOMPARE(button->color(), QColor(10, 20, 30));
}

void TestDialog::acceptedColorDialog_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("chosen");
    QTest::newRow("button 1") << 0 << QColor(0xc8, 0x32, 0x14);
    QTest::newRow("button 2") << 1 << QColor(0x14, 0xc8, 0x32);
    QTest::newRow("button 3") << 2 << QColor(0x32, 0x14, 0xc8);
    QTest::newRow("button 2, the colour it shows") << 1 << QColor(0x44, 0x55, 0x66);
}

// The colour picked for one button reaches that button, that colour of the
// preview (its palette and the frame it renders) and, after OK, that key of
// the settings file, and nothing else.
void TestDialog::acceptedColorDialog()
{
    QFETCH(int, index);
    QFETCH(QColor, chosen);
    writeIni(kStored);
    QVector<QColor> expected { QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0x77, 0x88, 0x99) };
    const QColor shown = expected[index];
    expected[index] = chosen;

    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QCOMPARE(buttons.size(), 3);
    QSignalSpy changed(buttons[index], SIGNAL(colorChanged(const QColor &)));
    // The frame the preview shows as the change arrives: later frames may
    // follow before the chooser's loop returns.
    QImage shownAtChange;
    connect(buttons[index], &QtButtonColor::colorChanged, &dialog,
            [&shownAtChange, &dialog] { shownAtChange = *dialog.preview()->image(); });
    QColor offered;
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
        const QRgb entry = i < half ? Reference::blend(expected[0], expected[1], i, half)
                                    : Reference::blend(expected[1], expected[2], i - half, w - half);
        QCOMPARE(palette[i], entry);
    }
    // A colour change renders frame 0 again at once.
    QCOMPARE(shownAtChange, Reference::Field().frame(w, h, 0, expected[0], expected[1], expected[2]));

    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QByteArray written = kStored;
    const QByteArray key = "Color" + QByteArray::number(index + 1) + '=';
    written.replace(key + shown.name().toLatin1(), key + chosen.name().toLatin1());
    QCOMPARE(readIni(), written);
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

void TestDialog::fitsTheRoom_data()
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
void TestDialog::fitsTheRoom()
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
    // A credits line left empty (the contact by default) takes no row.
    QVERIFY(labels.size() == 4 || labels.size() == 5);
    for (QLabel *label : labels)
        QVERIFY(!label->text().isEmpty());
    QCOMPARE(qobject_cast<QGridLayout *>(dialog.preview()->layout())->rowCount(), labels.size());
    for (QLabel *label : labels)
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color : white; }"));
    QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
    QVERIFY(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->icon().isNull());
    QVERIFY(!button(dialog, QDialogButtonBox::Cancel)->icon().isNull());
}

// White credits on an all-white preview: their dark shadow shows them. On
// an all-black one the text block sits in the middle, no row left empty.
void TestDialog::creditsReadableOnAnyPalette()
{
    writeIni("[General]\nColor1=#ffffff\nColor2=#ffffff\nColor3=#ffffff\n");
    Lumivane3F white;
    white.show();
    QVERIFY(QTest::qWaitForWindowExposed(&white));
    const QImage onWhite = white.preview()->grab().toImage();
    for (QLabel *credit : white.preview()->findChildren<QLabel *>()) {
        int dark = 0;
        const QRect area = credit->geometry();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(onWhite.pixel(x, y)) < 96;
        QVERIFY2(dark >= credit->text().size(), qPrintable(credit->text()));
    }

    writeIni("[General]\nColor1=#000000\nColor2=#000000\nColor3=#000000\n");
    Lumivane3F black;
    black.show();
    QVERIFY(QTest::qWaitForWindowExposed(&black));
    const QImage onBlack = black.preview()->grab().toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < onBlack.height(); ++y) {
        for (int x = 0; x < onBlack.width(); ++x) {
            if (qGray(onBlack.pixel(x, y)) > 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    QVERIFY(first >= 0);
    const int above = first;
    const int below = onBlack.height() - 1 - last;
    QVERIFY2(qAbs(above - below) <= onBlack.height() / 10,
             qPrintable(QStringLiteral("%1 px above, %2 px below").arg(above).arg(below)));
}

void TestDialog::creditsShadowLooksTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("offset");
    QTest::newRow("one line at the corner") << QStringLiteral("Lumivane Qt") << QPoint(0, 0) << 1;
    QTest::newRow("two lines inside") << QStringLiteral("first line\nsecond, longer line") << QPoint(13, 7) << 1;
    QTest::newRow("wider shadow") << QStringLiteral("Lumivane Qt") << QPoint(5, 21) << 3;
}

// The cached shadow shows the pixels Qt's drop shadow shows, drawn anew and
// from the cache alike.
void TestDialog::creditsShadowLooksTheSame()
{
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(int, offset);
    QWidget host;
    host.resize(200, 80);
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(170, 200, 90));
    host.setPalette(palette);
    auto *label = new QLabel(text, &host);
    label->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    label->move(position);
    label->adjustSize();
    const auto shadowOn = [&](QGraphicsDropShadowEffect *shadow) {
        shadow->setOffset(offset, offset);
        shadow->setBlurRadius(2 * offset);
        shadow->setColor(Qt::black);
        label->setGraphicsEffect(shadow);
    };
    shadowOn(new QGraphicsDropShadowEffect(label));
    const QImage qtShadow = host.grab().toImage();
    auto *cached = new CreditsShadow(label);
    shadowOn(cached);
    const QImage drawn = host.grab().toImage();
    const QImage fromCache = host.grab().toImage();
    QCOMPARE(cached->renderCount(), 1);
    // Text and shadow are blended together first, then over the preview:
    // rounding differs by at most one step in a channel.
    QVERIFY2(largestChannelDifference(drawn, qtShadow) <= 1, qPrintable(firstDifference(drawn, qtShadow)));
    QCOMPARE(fromCache, drawn);
}

// The preview repaints the credits with every frame; their shadows are drawn
// again only when a label's text or size changes.
void TestDialog::creditsShadowDrawnOnce()
{
    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto labels = dialog.preview()->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    const auto renders = [&] {
        QVector<int> counts;
        for (QLabel *label : labels)
            counts.append(qobject_cast<CreditsShadow *>(label->graphicsEffect())->renderCount());
        return counts;
    };
    dialog.preview()->repaint();
    const QVector<int> shown = renders();
    for (int count : shown)
        QVERIFY(count >= 1);
    const int frame = QtLumivane::frameCounter();
    QTRY_VERIFY(QtLumivane::frameCounter() >= frame + 3);
    for (int i = 0; i < 3; ++i)
        dialog.preview()->repaint();
    QCOMPARE(renders(), shown);

    labels[0]->setText(labels[0]->text() + QLatin1Char('!'));
    dialog.preview()->repaint();
    QCOMPARE(renders()[0], shown[0] + 1);
    labels[1]->resize(labels[1]->size() + QSize(4, 0));
    dialog.preview()->repaint();
    QCOMPARE(renders()[1], shown[1] + 1);
}

void TestDialog::steadyControls_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("default rate") << QByteArray();
    QTest::newRow("stored rate 150") << QByteArray("[General]\nFps=150\n");
}

// Dragging the slider through every rate never moves a control.
void TestDialog::steadyControls()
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
    QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (%1):").arg(rate));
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
        QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (%1):").arg(value));
        QCOMPARE(dialog.preview()->findChild<QTimer *>()->interval(), 1000 / value);
    }
    QVERIFY(!QFile::exists(iniPath())); // the slider writes nothing
}

// What a screen reader says of the dialog and its controls, and that it
// follows the user's changes; the keyboard reaches them in reading order.
void TestDialog::accessibleNames()
{
    Lumivane3F dialog;
    const auto text = [](QObject *object, QAccessible::Text kind) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(kind) : QStringLiteral("(none)");
    };
    // The title says whose settings these are; the credits over the
    // preview are the dialog's description, and no longer labels of their
    // own inside the preview, an animation with a name.
    QCOMPARE(text(&dialog, QAccessible::Name), QStringLiteral("Lumivane Qt Screen Saver Settings"));
    QCOMPARE(dialog.windowTitle(), text(&dialog, QAccessible::Name));
    const QString description = text(&dialog, QAccessible::Description);
    for (QLabel *credit : dialog.preview()->findChildren<QLabel *>())
        QVERIFY2(description.contains(credit->text().simplified()), qPrintable(description));
    QAccessibleInterface *preview = QAccessible::queryAccessibleInterface(dialog.preview());
    QCOMPARE(preview->role(), QAccessible::Animation);
    QVERIFY(preview->text(QAccessible::Name).contains(QStringLiteral("wave field")));
    QCOMPARE(preview->childCount(), 0);
    QCOMPARE(text(dialog.preview()->parentWidget(), QAccessible::Name), QStringLiteral("Preview"));

    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QCOMPARE(buttons.size(), 3);
    // Each button says what it colours, the colour in words and its hex,
    // and the key that chooses it.
    const QString names[] = { QStringLiteral("Color 1, wave troughs"), QStringLiteral("Color 2, middle"),
                              QStringLiteral("Color 3, wave crests") };
    const QString defaults[] = { QStringLiteral("black, #000000"), QStringLiteral("blue, #0000ff"),
                                 QStringLiteral("white, #ffffff") };
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(buttons[i]);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(text(buttons[i], QAccessible::Name), names[i]);
        QCOMPARE(text(buttons[i], QAccessible::Description), defaults[i]);
        QCOMPARE(accessible->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList(QStringLiteral("Alt+%1").arg(i + 1)));
    }
    buttons[1]->setColor(QColor(0x12, 0x34, 0x56));
    QCOMPARE(text(buttons[1], QAccessible::Description), QStringLiteral("dark blue, #123456"));

    auto *slider = dialog.findChild<QSlider *>();
    QAccessibleInterface *sliderAccessible = QAccessible::queryAccessibleInterface(slider);
    QCOMPARE(sliderAccessible->text(QAccessible::Name), QStringLiteral("Frames per second"));
    QCOMPARE(sliderAccessible->valueInterface()->currentValue().toInt(), 25);
    slider->setValue(60);
    QCOMPARE(sliderAccessible->valueInterface()->currentValue().toInt(), 60);
    QCOMPARE(sliderAccessible->valueInterface()->minimumValue().toInt(), 10);
    QCOMPARE(sliderAccessible->valueInterface()->maximumValue().toInt(), 100);

    // Labels name the controls they stand beside.
    const auto labels = dialog.findChildren<QLabel *>();
    const auto buddyOf = [&labels](const QString &prefix) -> QWidget * {
        for (QLabel *label : labels) {
            if (shownText(label->text()).startsWith(prefix))
                return label->buddy();
        }
        return nullptr;
    };
    QCOMPARE(buddyOf(QStringLiteral("Choose colors")), buttons[0]);
    QCOMPARE(buddyOf(QStringLiteral("Frames per second")), slider);
    // The one label names all three colours, not only its buddy; and each
    // button's tooltip says what it colours, and with what.
    const QString tips[] = { QStringLiteral("Color of the wave troughs: %1"), QStringLiteral("Color of the middle: %1"),
                             QStringLiteral("Color of the wave crests: %1") };
    const QString changedTo = QStringLiteral("dark blue, #123456");
    for (int i = 0; i < 3; ++i) {
        const auto relations = QAccessible::queryAccessibleInterface(buttons[i])->relations(QAccessible::Label);
        QCOMPARE(relations.size(), 1);
        QCOMPARE(shownText(relations.at(0).first->text(QAccessible::Name)), QStringLiteral("Choose colors:"));
        QCOMPARE(buttons[i]->toolTip(),
                 tips[i].arg(i == 1 ? changedTo : defaults[i]) + QStringLiteral(" (Alt+%1)").arg(i + 1));
    }

    auto *box = dialog.findChild<QDialogButtonBox *>();
    QWidget *const order[] = { buttons[0], buttons[1], buttons[2], slider, box->button(QDialogButtonBox::Ok),
                               box->button(QDialogButtonBox::Cancel) };
    // Where Tab goes: the next widget in the chain that takes focus by Tab.
    const auto tabFrom = [](QWidget *widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    for (int i = 0; i + 1 < 6; ++i)
        QCOMPARE(tabFrom(order[i]), order[i + 1]);

    // Read in the order they are seen: the rate's label before its slider,
    // named without the rate the slider says itself.
    QAccessibleInterface *controls = QAccessible::queryAccessibleInterface(slider->parentWidget());
    const int labelAt = controls->indexOfChild(QAccessible::queryAccessibleInterface(fpsLabel(dialog)));
    QVERIFY(labelAt >= 0);
    QVERIFY(labelAt < controls->indexOfChild(sliderAccessible));
    QCOMPARE(text(fpsLabel(dialog), QAccessible::Name), QStringLiteral("Frames per second:"));

    // The keyboard starts on the first colour.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), buttons[0]);
}

void TestDialog::colorWords_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("words");
    QTest::newRow("black") << QColor(0, 0, 0) << QStringLiteral("black");
    QTest::newRow("white") << QColor(255, 255, 255) << QStringLiteral("white");
    QTest::newRow("near white") << QColor(0xef, 0xef, 0xef) << QStringLiteral("light grey");
    QTest::newRow("mid grey") << QColor(0x77, 0x77, 0x77) << QStringLiteral("grey");
    QTest::newRow("dark scheme window") << QColor(0x30, 0x2f, 0x2e) << QStringLiteral("dark grey");
    QTest::newRow("pure red") << QColor(255, 0, 0) << QStringLiteral("red");
    QTest::newRow("red past magenta") << QColor(255, 0, 40) << QStringLiteral("red");
    QTest::newRow("orange") << QColor(255, 128, 0) << QStringLiteral("orange");
    QTest::newRow("yellow") << QColor(255, 255, 0) << QStringLiteral("yellow");
    QTest::newRow("green") << QColor(0, 200, 0) << QStringLiteral("green");
    QTest::newRow("dark green") << QColor(0x12, 0xab, 0x34) << QStringLiteral("dark green");
    QTest::newRow("cyan") << QColor(0, 255, 255) << QStringLiteral("cyan");
    QTest::newRow("blue") << QColor(0, 0, 255) << QStringLiteral("blue");
    QTest::newRow("violet") << QColor(128, 0, 255) << QStringLiteral("violet");
    QTest::newRow("magenta") << QColor(255, 0, 255) << QStringLiteral("magenta");
    QTest::newRow("navy") << QColor(0, 0, 128) << QStringLiteral("dark blue");
    QTest::newRow("very dark") << QColor(0x11, 0x22, 0x33) << QStringLiteral("very dark blue");
    QTest::newRow("pastel") << QColor(0xcc, 0xdd, 0xff) << QStringLiteral("very light blue");
    QTest::newRow("light") << QColor(0xff, 0x80, 0x80) << QStringLiteral("light red");
    QTest::newRow("muted") << QColor(0x80, 0x60, 0x60) << QStringLiteral("greyish red");
}

// A colour in words: its hue and lightness, greys by lightness alone.
void TestDialog::colorWords()
{
    QFETCH(QColor, color);
    QFETCH(QString, words);
    QCOMPARE(ColorWords::describe(color), words);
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

// Every text with a mnemonic shows the words it had, and no two controls
// share a letter.
void TestDialog::mnemonicsKeepTheWords()
{
    Lumivane3F dialog;
    QStringList shown;
    QString letters;
    const auto note = [&](const QString &text) {
        const int at = text.indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        letters += text.at(at + 1).toLower();
        shown.append(shownText(text));
    };
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->buddy())
            note(label->text());
    }
    note(button(dialog, QDialogButtonBox::Ok)->text());
    note(button(dialog, QDialogButtonBox::Cancel)->text());
    QCOMPARE(shown, (QStringList { QStringLiteral("Choose colors:"), QStringLiteral("Frames per second (25):"),
                                   QStringLiteral("OK"), QStringLiteral("Cancel") }));
    for (const QChar letter : qAsConst(letters))
        QCOMPARE(letters.count(letter), 1);
}

void TestDialog::keyboardWalk_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("reaches");
    QTest::newRow("Alt+C") << int(Qt::Key_C) << QStringLiteral("colors");
    QTest::newRow("Alt+2") << int(Qt::Key_2) << QStringLiteral("color 2");
    QTest::newRow("Alt+3") << int(Qt::Key_3) << QStringLiteral("color 3");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("slider");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << QStringLiteral("ok");
    QTest::newRow("Alt+A") << int(Qt::Key_A) << QStringLiteral("cancel");
}

// From the last colour button, each Alt+letter reaches its control: the
// labels give their buddies the focus, and Tab goes on from the first
// colour to the others; the buttons are pressed.
void TestDialog::keyboardWalk()
{
    QFETCH(int, key);
    QFETCH(QString, reaches);
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    buttons[2]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), buttons[2]);
    dialog.findChild<QSlider *>()->setValue(90);

    // The label's buddy, a button, is pressed too: Alt+C chooses the first
    // colour.
    QColor offered;
    if (reaches.startsWith(QLatin1String("color")))
        acceptColorDialog(QColor(0x20, 0x40, 0x60), &offered, &dialog);
    QTest::keyClick(&dialog, Qt::Key(key), Qt::AltModifier);
    if (reaches == QLatin1String("colors")) {
        QCOMPARE(QApplication::focusWidget(), buttons[0]);
        QTRY_COMPARE(offered, QColor(0x11, 0x22, 0x33));
        QCOMPARE(buttons[0]->color(), QColor(0x20, 0x40, 0x60));
        QApplication::setActiveWindow(&dialog); // as in newColorToldBeforeFocus
        QTRY_COMPARE(QApplication::focusWidget(), buttons[0]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
    } else if (reaches.startsWith(QLatin1String("color "))) {
        // The colour's number with Alt focuses its button and chooses it.
        const int index = reaches.right(1).toInt() - 1;
        QTRY_COMPARE(offered, index == 1 ? QColor(0x44, 0x55, 0x66) : QColor(0x77, 0x88, 0x99));
        QCOMPARE(buttons[index]->color(), QColor(0x20, 0x40, 0x60));
        QApplication::setActiveWindow(&dialog);
        QTRY_COMPARE(QApplication::focusWidget(), buttons[index]);
        QCOMPARE(buttons[0]->color(), QColor(0x11, 0x22, 0x33));
    } else if (reaches == QLatin1String("slider")) {
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QSlider *>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (100):"));
    } else if (reaches == QLatin1String("ok")) {
        // A button's mnemonic presses it the way a click looks.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(readIni().contains("Fps=90\n"));
        return;
    } else {
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(readIni(), kStored);
        return;
    }
    QVERIFY(dialog.isVisible());
}

namespace {

// What a screen reader was told of one object, in order: the kind of each
// event and the object's description as it was then.
struct Told
{
    QObject *watched = nullptr;
    QVector<QPair<QAccessible::Event, QString>> events;
};
Told s_told;

void recordTold(QAccessibleEvent *event)
{
    if (event->object() != s_told.watched)
        return;
    const QAccessible::Event type = event->type();
    if (type != QAccessible::Focus && type != QAccessible::DescriptionChanged)
        return;
    QAccessibleInterface *accessible = event->accessibleInterface();
    s_told.events.append({ type, accessible ? accessible->text(QAccessible::Description) : QString() });
}

} // namespace

// A colour chosen with the keyboard: the focus comes back to its button as
// the colour chooser closes, and a screen reader is told of the button once,
// by that focus, with the new colour as its description.
void TestDialog::newColorToldBeforeFocus()
{
#ifndef LUMIVANE_QT_GUI_PRIVATE
    QSKIP("switching accessibility on needs Qt's private API (qtbase5-private-dev)");
#else
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("this platform has no accessibility");
    platform->setActive(true);
    QAccessible::installUpdateHandler(recordTold);
    Lumivane3F dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    buttons[1]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), buttons[1]);

    s_told = Told();
    s_told.watched = buttons[1];
    const QColor chosen(0x12, 0xab, 0x34);
    QColor offered;
    acceptColorDialog(chosen, &offered, &dialog);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    QTRY_COMPARE(offered, QColor(0, 0, 255));
    // The offscreen platform gives the activation back to no window; a
    // window manager gives it to the dialog, sooner or later.
    QApplication::setActiveWindow(&dialog);
    QTRY_COMPARE(QApplication::focusWidget(), buttons[1]);
    QCoreApplication::processEvents();
    const auto events = s_told.events;
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);
    s_told = Told();

    // Told once: the new colour is the button's description before the
    // focus comes back, and the focus comes back once.
    const QString told = QStringLiteral("dark green, ") + chosen.name();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last(), qMakePair(QAccessible::Focus, told));
    const auto focusEvents = std::count_if(events.begin(), events.end(),
                                           [](const auto &event) { return event.first == QAccessible::Focus; });
    QCOMPARE(int(focusEvents), 1);
    QVERIFY(events.contains({ QAccessible::DescriptionChanged, told }));
#endif
}

namespace {

// A colour scheme as a user's settings (qt5ct, a desktop's theme) give it.
QPalette scheme(const QString &name)
{
    const auto palette = [](QColor window, QColor text, QColor dark, QColor highlight) {
        QPalette colors(window);
        colors.setColor(QPalette::WindowText, text);
        colors.setColor(QPalette::ButtonText, text);
        colors.setColor(QPalette::Text, text);
        colors.setColor(QPalette::Base, window);
        colors.setColor(QPalette::Button, window);
        colors.setColor(QPalette::Dark, dark);
        colors.setColor(QPalette::Highlight, highlight);
        return colors;
    };
    if (name == QLatin1String("dark"))
        return palette(QColor(0x30, 0x2f, 0x2e), QColor(0xee, 0xee, 0xec), QColor(0x30, 0x2f, 0x2e),
                       QColor(0x2a, 0x82, 0xda));
    if (name == QLatin1String("high contrast black"))
        return palette(QColor(0x22, 0x20, 0x20), Qt::white, Qt::white, QColor(0x1a, 0xeb, 0xff));
    if (name == QLatin1String("high contrast white"))
        return palette(Qt::white, Qt::black, Qt::black, QColor(0x37, 0x00, 0x6e));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// How many pixels of two images of a size differ by a contrast of 3:1 or
// more: what a change of focus shows.
int pixelsChangedByContrast(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += FocusRing::contrast(QColor(before.pixel(x, y)), QColor(after.pixel(x, y))) >= 3.0;
    return changed;
}

} // namespace

void TestDialog::focusRing_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QColor>("face");
    const auto addFaces = [](const char *style, const char *schemeName) {
        const QColor window = scheme(QLatin1String(schemeName)).color(QPalette::Window);
        const QColor highlight = scheme(QLatin1String(schemeName)).color(QPalette::Highlight);
        for (const QColor &face : { QColor(Qt::white), QColor(Qt::black), window, highlight, QColor(0x77, 0x77, 0x77) })
            QTest::addRow("%s, %s, face %s", style, schemeName, qPrintable(face.name()))
                << QString::fromLatin1(style) << QString::fromLatin1(schemeName) << face;
    };
    for (const char *schemeName : { "light", "dark", "high contrast black", "high contrast white" })
        addFaces("Fusion", schemeName);
    for (const char *style : { "Windows", "windowsvista" }) {
        if (QStyleFactory::keys().contains(QLatin1String(style), Qt::CaseInsensitive))
            addFaces(style, "light");
    }
}

// Focus on a colour button of any colour, under any scheme, changes many
// pixels around and on its edge by at least 3:1 while its face keeps its
// colour; the slider's focus shows as plainly, and the merely default OK
// shows no such change.
void TestDialog::focusRing()
{
    QFETCH(QString, style);
    QFETCH(QString, scheme);
    QFETCH(QColor, face);
    const QString previousStyle = QApplication::style()->objectName();
    const QPalette previousPalette = QApplication::palette();
    QApplication::setStyle(style);
    QApplication::setPalette(::scheme(scheme));
    {
        Lumivane3F dialog;
        const auto buttons = dialog.findChildren<QtButtonColor *>();
        buttons[2]->setColor(face);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The widget with the frame's room around it.
        const int around = FocusRing::bandWidth() + 1;
        const auto look = [&dialog, around](QWidget *widget) {
            const QRect area(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
            return dialog.grab(area.adjusted(-around, -around, around, around)).toImage();
        };
        QSlider *slider = dialog.findChild<QSlider *>();
        QPushButton *ok = button(dialog, QDialogButtonBox::Ok);

        buttons[1]->setFocus();
        QTRY_VERIFY(buttons[1]->hasFocus());
        const QImage colorBefore = look(buttons[2]);
        const QImage sliderBefore = look(slider);
        QTest::keyClick(buttons[1], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
        const QImage colorAfter = look(buttons[2]);
        const int changed = pixelsChangedByContrast(colorBefore, colorAfter);
        QVERIFY2(changed >= 60, qPrintable(QString::number(changed)));
        QCOMPARE(QColor(colorAfter.pixel(colorAfter.width() / 2, colorAfter.height() / 2)), face);
        // The band outside stands out against the window, the band inside
        // against the face.
        const int y = colorAfter.height() / 2;
        const QColor window = dialog.palette().color(QPalette::Window);
        QVERIFY(FocusRing::contrast(QColor(colorAfter.pixel(around - FocusRing::bandWidth(), y)), window) >= 3.0);
        QVERIFY(FocusRing::contrast(QColor(colorAfter.pixel(around + 1, y)), face) >= 3.0);

        // The slider's focus against its look without; OK, merely the
        // default button meanwhile, shows its focus only once it has it.
        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        QVERIFY(ok->isDefault());
        const int sliderChanged = pixelsChangedByContrast(sliderBefore, look(slider));
        QVERIFY2(sliderChanged >= 60, qPrintable(QString::number(sliderChanged)));
        const QImage okDefault = look(ok);
        ok->setFocus();
        QTRY_VERIFY(ok->hasFocus());
        const int okFocused = pixelsChangedByContrast(okDefault, look(ok));
        QVERIFY2(okFocused >= 60, qPrintable(QString::number(okFocused)));
    }
    QApplication::setPalette(previousPalette);
    QApplication::setStyle(previousStyle);
}

void TestDialog::chooserNamesItsColor()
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

void TestDialog::chooserFitsTheRoom_data()
{
    QTest::addColumn<QRect>("room");
    QTest::newRow("roomy") << kRoomy;
    QTest::newRow("1024x768 at twice the scale") << QRect(0, 0, 512, 384);
    QTest::newRow("320x240") << QRect(0, 0, 320, 240);
}

// With its window frame the chooser fits the room; what does not fit
// scrolls, and the #rrggbb field where the keyboard starts is in sight.
void TestDialog::chooserFitsTheRoom()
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

void TestDialog::chooserKeyboard_data()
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
void TestDialog::chooserKeyboard()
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

// A 1024x768 screen at twice the scale leaves 512x384: with a 192-dpi
// font the dialog fits in it at the user's text size (its margins narrow
// instead), and the credits' shadow shrinks with their text.
void TestDialog::textKeptAtTwiceTheScale()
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

// QTEST_MAIN would set Qt::AA_Use96Dpi, which draws text at 96 dpi whatever
// QT_FONT_DPI says; the dialog is tested with the fonts the program shows.
int main(int argc, char *argv[])
{
    LumivaneTest::useDefaultPlatform();
    QApplication app(argc, argv);
    TestDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialog.moc"
