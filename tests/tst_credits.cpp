// SPDX-License-Identifier: MIT
// The credits over the settings dialog's preview and their cached shadow.
// CTest runs this program from a temporary copy of its directory.
#include "dialog/creditsshadow.h"
#include "dialog/lumivane3f.h"
#include "effect/qtlumivane.h"
#include "support/dialogdriver.h"
#include "support/imagediff.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QDialogButtonBox>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QtTest>

namespace {

// The largest difference of one channel between two images of a size.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    // No channel can differ by more than 255, so 256 for images of different sizes fails whatever
    // tolerance the caller allows, and the loops below never read past the smaller image.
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

} // namespace

// QtTest runs the private slots as tests in the order declared here, so a new test needs its
// declaration in this section. A slot ending in _data runs first and supplies the rows for the
// test of the same name.
class TestCredits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    // Runs before every test and every data row, so colours one test writes to the settings file
    // do not reach the dialog of the next.
    void init() { QFile::remove(iniPath()); }
    void creditsAndFlags();
    void creditsReadableOnAnyPalette();
    void creditsShadowLooksTheSame_data();
    void creditsShadowLooksTheSame();
    void creditsShadowDrawnOnce();
};

// The dialog is never shown here: texts, fonts, flags and icons must be in place once the
// constructor returns.
void TestCredits::creditsAndFlags()
{
    Lumivane3F dialog;
    // The indexes below follow the order of the preview's child list, so they hold only while the
    // title stays the first label in it.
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
    // rowCount() reaches up to the last row in use, so a gap counts too: four labels in rows 0, 1,
    // 2 and 4 would give 5 and fail.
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
void TestCredits::creditsReadableOnAnyPalette()
{
    // The file must be written before the dialog is constructed, since that is when the stored
    // colours are taken up.
    writeIni("[General]\nColor1=#ffffff\nColor2=#ffffff\nColor3=#ffffff\n");
    Lumivane3F white;
    white.show();
    QVERIFY(QTest::qWaitForWindowExposed(&white));
    const QImage onWhite = white.preview()->grab().toImage();
    for (QLabel *credit : white.preview()->findChildren<QLabel *>()) {
        int dark = 0;
        const QRect area = credit->geometry();
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // in both loops.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(onWhite.pixel(x, y)) < 96;
        // Asks for at least one dark pixel per character, so the 11 characters of "Lumivane Qt"
        // need 11. Ground and text are both white here, which leaves the shadow as the source of
        // dark pixels.
        QVERIFY2(dark >= credit->text().size(), qPrintable(credit->text()));
    }

    writeIni("[General]\nColor1=#000000\nColor2=#000000\nColor3=#000000\n");
    Lumivane3F black;
    black.show();
    QVERIFY(QTest::qWaitForWindowExposed(&black));
    const QImage onBlack = black.preview()->grab().toImage();
    // Rows of the topmost and bottommost bright pixel; -1 means none was found. One bright pixel
    // settles a row, so the inner loop stops there.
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
    // Rows left under the text. With a height of 211, first 40 and last 165 there are 40 rows
    // above and 210 - 165 = 45 below; the difference of 5 is within the 21 allowed.
    const int below = onBlack.height() - 1 - last;
    QVERIFY2(qAbs(above - below) <= onBlack.height() / 10,
             qPrintable(QStringLiteral("%1 px above, %2 px below").arg(above).arg(below)));
}

void TestCredits::creditsShadowLooksTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("offset");
    // At the corner the part of the blur that spreads left and up falls outside the host and is
    // cut off, which the cached drawing must reproduce.
    QTest::newRow("one line at the corner") << QStringLiteral("Lumivane Qt") << QPoint(0, 0) << 1;
    QTest::newRow("two lines inside") << QStringLiteral("first line\nsecond, longer line") << QPoint(13, 7) << 1;
    QTest::newRow("wider shadow") << QStringLiteral("Lumivane Qt") << QPoint(5, 21) << 3;
}

// The cached shadow shows the pixels Qt's drop shadow shows, drawn anew and
// from the cache alike.
void TestCredits::creditsShadowLooksTheSame()
{
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(int, offset);
    QWidget host;
    host.resize(200, 80);
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    // Neither white nor black, so the white text and the black shadow both stand out and their
    // blended edges enter the comparison.
    palette.setColor(QPalette::Window, QColor(170, 200, 90));
    host.setPalette(palette);
    auto *label = new QLabel(text, &host);
    label->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    label->move(position);
    label->adjustSize();
    // Both effects get the same settings through this one function. The label owns its effect and
    // deletes the previous one when a new one is set, so Qt's version has to be grabbed before the
    // cached one is installed.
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
    // Two grabs with one rendering prove that the second image came from the cache; without this,
    // the last comparison could pass on two fresh drawings.
    QCOMPARE(cached->renderCount(), 1);
    // Text and shadow are blended together first, then over the preview:
    // rounding differs by at most one step in a channel.
    QVERIFY2(largestChannelDifference(drawn, qtShadow) <= 1, qPrintable(firstDifference(drawn, qtShadow)));
    QCOMPARE(fromCache, drawn);
}

// The preview repaints the credits with every frame; their shadows are drawn
// again only when a label's text or size changes.
void TestCredits::creditsShadowDrawnOnce()
{
    Lumivane3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto labels = dialog.preview()->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    // Takes a snapshot of the counts, one per label and in the order of labels, so that two
    // snapshots compare index by index.
    const auto renders = [&] {
        QVector<int> counts;
        for (QLabel *label : labels)
            counts.append(qobject_cast<CreditsShadow *>(label->graphicsEffect())->renderCount());
        return counts;
    };
    // repaint() paints at once, without waiting for the event loop, so each count below includes
    // this drawing.
    dialog.preview()->repaint();
    // Later checks are relative to this snapshot, because showing the dialog may already have
    // drawn a shadow more than once.
    const QVector<int> shown = renders();
    for (int count : shown)
        QVERIFY(count >= 1);
    const int frame = QtLumivane::frameCounter();
    // Lets the event loop run until the animation has moved on by three frames. The direct
    // repaints after it make sure that painting takes place too, since pending updates can be
    // merged into one.
    QTRY_VERIFY(QtLumivane::frameCounter() >= frame + 3);
    for (int i = 0; i < 3; ++i)
        dialog.preview()->repaint();
    QCOMPARE(renders(), shown);

    labels[0]->setText(labels[0]->text() + QLatin1Char('!'));
    dialog.preview()->repaint();
    QCOMPARE(renders()[0], shown[0] + 1);
    // The text stays as it is, so the one extra drawing comes from the size alone. The repaint
    // follows directly, before the event loop could let the layout set the old size again.
    labels[1]->resize(labels[1]->size() + QSize(4, 0));
    dialog.preview()->repaint();
    QCOMPARE(renders()[1], shown[1] + 1);
}

LUMIVANE_DIALOG_TEST_MAIN(TestCredits)
#include "tst_credits.moc"
