// SPDX-License-Identifier: MIT
// The renderer: tables, lookups, palette, coordinates, and whole frames held
// against the plain reference bit for bit.
#include "effect/referencefield.h"
#include "effect/wavefield.h"
#include "support/imagediff.h"

#include <QImage>
#include <QtTest>

#include <cmath>

// Checks WaveField piece by piece and then as whole frames: the lookup tables, the angle-to-index
// and square-root helpers, the palette and the coordinates are held against fixed values, rendered
// images against Reference::Field. Each _data slot fills a table whose rows QTest feeds one at a
// time to the slot of the same name, which reads them with QFETCH. Whole frames come from
// render(), which sizes the field, steps the columns for a time and draws the rows for that same
// time, in that order.
Q_DECLARE_METATYPE(QVector<QRgb>)

namespace {

QImage render(WaveField &field, int w, int h, int time, const QColor &c1 = Qt::black,
              const QColor &c2 = Qt::blue, const QColor &c3 = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    field.resize(w, h, c1, c2, c3);
    field.columnStep(time);
    // The rows are the half-open range 0 to h. The new QImage's memory is uninitialised, so a
    // pixel the renderer skipped could show up as a difference.
    field.renderRows(time, 0, h, image.bits(), image.bytesPerLine());
    return image;
}

} // namespace

class TestWaveField : public QObject
{
    Q_OBJECT

private slots:
    void tables();
    void tableIndex_data();
    void tableIndex();
    void fastSqrt_data();
    void fastSqrt();
    void palette_data();
    void palette();
    void blendTruncates();
    void coordinates();
    void emptySizes();
    void framesEqualReference_data();
    void framesEqualReference();
    void rowsRenderedInBands();
};

void TestWaveField::tables()
{
    WaveField field;
    // Read before any resize(), so construction alone must fill the tables. A full turn has 1024
    // entries: 256 is a quarter, 512 a half, 768 three quarters.
    const float *cosTable = field.cosTable();
    const float *sinTable = field.sinTable();
    QCOMPARE(cosTable[0], 1.0f);
    QCOMPARE(sinTable[0], 0.0f);
    QCOMPARE(sinTable[256], 1.0f);
    QCOMPARE(cosTable[512], -1.0f);
    QCOMPARE(sinTable[768], -1.0f);
    // At a quarter turn the cosine is the small residue of a rounded pi/2, not 0. A table holding
    // a plain 0 would be off by about 4e-8 and miss the 1e-12 bound.
    QVERIFY(std::fabs(cosTable[256] - -4.371139e-08f) < 1e-12f);
}

void TestWaveField::tableIndex_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("index");
    const double pi = 3.14159265358979323846;
    QTest::newRow("zero") << 0.0 << 0;
    // The index scale is a little under 1024 / (2 * pi), so pi/2 scales to just less than 256 and
    // truncates to 255; pi and 2 * pi land one low in the same way.
    QTest::newRow("pi/2 lands one low") << pi / 2 << 255;
    QTest::newRow("pi") << pi << 511;
    QTest::newRow("2pi") << 2 * pi << 1023;
    QTest::newRow("0.5") << 0.5 << 81;
    // Truncation goes toward zero and comes before the wrap: -0.001 scales to about -0.16 and
    // gives 0, while -0.01 scales to about -1.63, truncates to -1 and wraps to 1023.
    QTest::newRow("-0.001 truncates to 0") << -0.001 << 0;
    QTest::newRow("-0.01 wraps to the end") << -0.01 << 1023;
    // The extra 1e-9 keeps the scaled value from rounding to just above -1024, which would
    // truncate to -1023 and give index 1.
    QTest::newRow("k=-1024 gives 0") << -1024.0 / double(WaveConstants::IndexScale) - 1e-9 << 0;
    // Beyond 32 bits: defined, the 64-bit integer part modulo 1024.
    QTest::newRow("k=2^31 + 5") << (2147483648.0 + 5.5) / double(WaveConstants::IndexScale) << 5;
    // Truncates to -(2^40) - 3. As 2^40 is a multiple of 1024, -3 remains and wraps to 1021. The
    // added half keeps the rounding of the division away from a whole number.
    QTest::newRow("k=-(2^40) - 3") << -(1099511627776.0 + 3.5) / double(WaveConstants::IndexScale) << 1021;
    QTest::newRow("infinity") << double(INFINITY) << 0;
    QTest::newRow("nan") << double(NAN) << 0;
}

void TestWaveField::tableIndex()
{
    QFETCH(double, angle);
    QFETCH(int, index);
    QCOMPARE(WaveField::tableIndex(angle), index);
    // Infinity and NaN have no integer part to compare, so they are held only against the table's
    // index 0.
    if (std::isfinite(angle))
        QCOMPARE(WaveField::tableIndex(angle), Reference::index(angle));
}

void TestWaveField::fastSqrt_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("root");
    QTest::newRow("exact at 1") << 1.0f << 1.0f;
    QTest::newRow("a little high elsewhere: 2 gives 1.5") << 2.0f << 1.5f;
    QTest::newRow("exact at an even power of two: 4") << 4.0f << 2.0f;
    // The expected roots are what halving exponent and mantissa together gives: 9 is 2^3 * 1.125,
    // (3 + 0.125) / 2 is 1.5625, and 2^1 * 1.5625 is 3.125.
    QTest::newRow("a little high elsewhere: 9 gives 3.125") << 9.0f << 3.125f;
    QTest::newRow("exact at an even power of two: 16") << 16.0f << 4.0f;
    QTest::newRow("a little high elsewhere: 100 gives 10.25") << 100.0f << 10.25f;
}

void TestWaveField::fastSqrt()
{
    QFETCH(float, value);
    QFETCH(float, root);
    QCOMPARE(WaveField::fastSqrt(value), root);
}

void TestWaveField::palette_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<QRgb>>("entries");
    QTest::newRow("1: the second colour") << 1 << QVector<QRgb>{ 0xFF0000FF };
    QTest::newRow("2: first colour, then the second at the middle") << 2 << QVector<QRgb>{ 0xFF000000, 0xFF0000FF };
    QTest::newRow("3: odd width, the middle entry is the second colour") << 3 << QVector<QRgb>{ 0xFF000000, 0xFF0000FF, 0xFF7F7FFF };
    QTest::newRow("4: the second colour at index width / 2") << 4 << QVector<QRgb>{ 0xFF000000, 0xFF00007F, 0xFF0000FF, 0xFF7F7FFF };
    // The middle is 5 / 2 = 2. Entries below it go in halves from the first colour to the second,
    // entries from it on in thirds toward the third: red is 0, then 85 (0x55), then 170 (0xAA).
    QTest::newRow("5: thirds toward the third colour, never reaching it") << 5
                       << QVector<QRgb>{ 0xFF000000, 0xFF00007F, 0xFF0000FF, 0xFF5555FF, 0xFFAAAAFF };
}

void TestWaveField::palette()
{
    QFETCH(int, width);
    QFETCH(QVector<QRgb>, entries);
    WaveField field;
    field.resize(width, 1, Qt::black, Qt::blue, Qt::white);
    for (int i = 0; i < width; ++i)
        QCOMPARE(field.palette()[i], entries[i]);
    // Alpha never reaches the palette.
    field.resize(3, 1, QColor(255, 0, 0, 10), QColor(0, 255, 0, 20), QColor(0, 0, 255, 30));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qAlpha(field.palette()[i]), 255);
}

void TestWaveField::blendTruncates()
{
    // The change is truncated toward zero before it is added: -10 / 3 becomes -3, so 10 gives 7.
    // Truncating the finished sum, 6.67, would give 6. White to black likewise gives 255 - 127 =
    // 128.
    QCOMPARE(WaveField::blendColors(QColor(10, 10, 10), QColor(0, 0, 0), 1, 3).red(), 7);
    QCOMPARE(WaveField::blendColors(Qt::white, Qt::black, 1, 2).rgb(), qRgb(128, 128, 128));
    // An invalid colour counts as black.
    QCOMPARE(WaveField::blendColors(QColor(), Qt::white, 1, 2).rgb(), qRgb(127, 127, 127));
}

void TestWaveField::coordinates()
{
    WaveField field;
    field.resize(100, 200, Qt::black, Qt::blue, Qt::white);
    QCOMPARE(field.rowY()[199], 2985.0f); // rows use the width's scale
    QCOMPARE(field.columnX()[99], 1485.0f);

    field.resize(1920, 4, Qt::black, Qt::blue, Qt::white);
    // Each column advances 1500 / 1920 = 0.78125 and the product is truncated: column 1 gives 0,
    // column 4 gives 3 (3.125) and column 5 gives 3 again (3.906).
    const float expected[] = { 0, 0, 1, 2, 3, 3 };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(field.columnX()[i], expected[i]);
    QCOMPARE(field.columnX()[1919], 1499.0f);

    field.resize(1, 3, Qt::black, Qt::blue, Qt::white);
    QCOMPARE(field.paletteScale(), 0.0f);
    QCOMPARE(field.waveScale(), float(1 * double(5e-6f)));
}

void TestWaveField::emptySizes()
{
    WaveField field;
    // Room for a single pixel while five rows are asked for below, so renderRows() has to return
    // without writing when either side is 0.
    uchar pixel[4] = { 1, 2, 3, 4 };
    for (const QSize size : { QSize(0, 5), QSize(5, 0), QSize(0, 0) }) {
        field.resize(size.width(), size.height(), Qt::black, Qt::blue, Qt::white);
        field.columnStep(7);
        field.renderRows(7, 0, 5, pixel, 4);
        QCOMPARE(pixel[0], uchar(1)); // nothing written
    }
    // The next real size restores everything.
    QCOMPARE(firstDifference(render(field, 7, 3, 9), Reference::Field().frame(7, 3, 9)), QString());
}

void TestWaveField::framesEqualReference_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("time");
    QTest::addColumn<QColor>("color1");
    QTest::addColumn<QColor>("color2");
    QTest::addColumn<QColor>("color3");
    const QColor black(Qt::black), blue(Qt::blue), white(Qt::white);
    struct Case { int w, h, t; };
    // Widths 1499, 1500 and 1501 lie on both sides of a scale of 1: beyond 1500, neighbouring
    // coordinates begin to repeat.
    const Case cases[] = {
        { 1, 1, 0 }, { 2, 3, 1 }, { 100, 200, 0 }, { 100, 200, 345 },
        { 1920, 1080, 0 }, { 1920, 1080, 1 }, { 1920, 1080, 3000000 },
        { 1080, 1920, 41 }, { 1080, 1920, 58 }, { 1080, 1920, 75 },
        { 2560, 1440, 123 }, { 1499, 7, 5 }, { 1500, 7, 5 }, { 1501, 7, 5 },
        { 3840, 9, 2 }, { 17, 1200, 99 },
        // Past 88 million frames the angles leave the 32-bit range.
        { 1920, 8, 100000000 }, { 1080, 16, 2147483647 },
    };
    for (const Case &c : cases) {
        QTest::addRow("%dx%d t=%d", c.w, c.h, c.t)
            << QSize(c.w, c.h) << c.t << black << blue << white;
    }
    QTest::newRow("colours 640x360 t=777")
        << QSize(640, 360) << 777 << QColor(16, 32, 48) << QColor(Qt::red) << QColor(0, 255, 128);
    QTest::newRow("invalid colour 33x20 t=4")
        << QSize(33, 20) << 4 << QColor() << QColor(Qt::yellow) << QColor(Qt::cyan);
}

void TestWaveField::framesEqualReference()
{
    QFETCH(QSize, size);
    QFETCH(int, time);
    QFETCH(QColor, color1);
    QFETCH(QColor, color2);
    QFETCH(QColor, color3);
    WaveField field;
    const QImage frame = render(field, size.width(), size.height(), time, color1, color2, color3);
    const QImage expected = Reference::Field().frame(size.width(), size.height(), time, color1, color2, color3);
    // An empty string means equal images; any other text appears in the failure message.
    QCOMPARE(firstDifference(frame, expected), QString());
}

void TestWaveField::rowsRenderedInBands()
{
    // Rows rendered band by band, in any order, give the same frame as one
    // pass: repeated rows are never copied across a band's start.
    WaveField field;
    // This leaves the field sized and its columns stepped for time 11, so the bands below need
    // only renderRows().
    const QImage whole = render(field, 3000, 40, 11);
    QImage banded(3000, 40, QImage::Format_RGB32);
    banded.fill(0);
    // At width 3000 the scale is 0.5, so rows 2n and 2n + 1 share a coordinate. The cuts at 1, 13
    // and 27 split such pairs: row 13 is drawn before its twin, row 12.
    const int cuts[] = { 0, 1, 13, 14, 27, 40 };
    for (int i = 4; i >= 0; --i)
        field.renderRows(11, cuts[i], cuts[i + 1], banded.bits(), banded.bytesPerLine());
    QCOMPARE(firstDifference(banded, whole), QString());
}

QTEST_GUILESS_MAIN(TestWaveField)
#include "tst_wavefield.moc"
