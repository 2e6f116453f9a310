// SPDX-License-Identifier: MIT
// Every row kernel this processor can run, in every thread mode of the
// effect widget, against the plain reference bit for bit; and the plain
// per-pixel loop the benchmark measures against the same reference.
#include "effect/qtlumivane.h"
#include "effect/referencefield.h"
#include "effect/rowkernelchoice.h"
#include "effect/wavefield.h"
#include "support/imagediff.h"
#include "support/testmain.h"
#include "support/widgetdriver.h"

#include <QImage>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

class TestKernels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void selection();
    void framesEqualReference_data();
    void framesEqualReference();
    void plainLoopEqualsReference_data();
    void plainLoopEqualsReference();
    void guardRecomputesBoundaryLanes_data();
    void guardRecomputesBoundaryLanes();
    void guardIsHitOnRealFrames();
    void splitSineStaysWithinBound();
};

void TestKernels::initTestCase()
{
    // Which kernels a run covered depends on the processor: say so in the log.
    QStringList names;
    for (RowKernelChoice::Id id : RowKernelChoice::available())
        names << RowKernelChoice::name(id);
    qInfo("row kernels: %s", qPrintable(names.join(QLatin1Char(' '))));
}

void TestKernels::cleanup()
{
    RowKernelChoice::select(RowKernelChoice::available().last());
}

void TestKernels::selection()
{
    const QVector<RowKernelChoice::Id> kernels = RowKernelChoice::available();
    QCOMPARE(kernels.first(), RowKernelChoice::Scalar);
    // Unless told otherwise every renderer takes the last, the fastest.
    QCOMPARE(RowKernelChoice::selected(), kernels.last());
    for (RowKernelChoice::Id id : { RowKernelChoice::Scalar, RowKernelChoice::Avx2, RowKernelChoice::Avx2Float, RowKernelChoice::Avx512, RowKernelChoice::Avx512Float }) {
        RowKernelChoice::Id named = RowKernelChoice::Scalar;
        QVERIFY(RowKernelChoice::fromName(RowKernelChoice::name(id), &named));
        QCOMPARE(named, id);
        QCOMPARE(RowKernelChoice::select(id), kernels.contains(id));
        QCOMPARE(RowKernelChoice::selected(), kernels.contains(id) ? id : RowKernelChoice::Scalar);
        RowKernelChoice::select(RowKernelChoice::Scalar);
    }
    RowKernelChoice::Id unknown = RowKernelChoice::Avx2;
    QVERIFY(!RowKernelChoice::fromName(QStringLiteral("sse9"), &unknown));
    QCOMPARE(unknown, RowKernelChoice::Avx2);
}

void TestKernels::framesEqualReference_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("time");
    struct Case { int w, h, t; const char *why; };
    const Case cases[] = {
        { 1, 1, 0, "one pixel" },
        { 7, 5, 3, "shorter than one vector" },
        { 17, 1201, 99, "odd, tall: many rows share a coordinate" },
        { 1499, 9, 5, "below 1500: every column its own" },
        { 1500, 9, 5, "1500: coordinate = column" },
        { 1501, 9, 5, "above 1500: columns spread" },
        { 2999, 7, 41, "below 3000" },
        { 3000, 7, 41, "3000: every coordinate twice" },
        { 3001, 7, 41, "above 3000" },
        { 1080, 1920, 58, "portrait: negative row-wave angles" },
        { 1920, 1080, 0, "full HD, first frame" },
        { 1920, 1080, 12345, "full HD" },
        { 1920, 1080, 3000000, "full HD, late frame" },
        // Around frame 87.8 million the ring wave's scaled angle leaves the
        // 32-bit range: in these frames some rows still fit and take the
        // vector path, the others fall back to the scalar one.
        { 1920, 1080, 87844820, "full HD, rows either side of 32 bits" },
        { 1080, 1920, 87844880, "portrait, rows either side of 32 bits" },
        { 3840, 2160, 87844500, "4K, rows either side of 32 bits" },
        { 3840, 2160, 777, "4K" },
        { 3840, 2161, 2147483647, "4K and one row, the last frame time" },
    };
    for (const Case &c : cases)
        QTest::addRow("%dx%d t=%d (%s)", c.w, c.h, c.t, c.why) << QSize(c.w, c.h) << c.t;
}

void TestKernels::framesEqualReference()
{
    QFETCH(QSize, size);
    QFETCH(int, time);
    const QImage expected = Reference::Field().frame(size.width(), size.height(), time);

    QtLumivane widget;
    prepare(widget, size);
    QCOMPARE(widget.image()->size(), size);
    for (RowKernelChoice::Id kernel : RowKernelChoice::available()) {
        QVERIFY(RowKernelChoice::select(kernel));
        // The widget's own thread modes: its GUI thread, two jobs, one job
        // per ideal thread, on its pool.
        for (int mode : { 0, 1, 2 }) {
            widget.setThreadMode(mode);
            QtLumivane::setFrameCounter(time);
            tick(widget);
            QVERIFY2(firstDifference(*widget.image(), expected).isEmpty(),
                     qPrintable(QStringLiteral("kernel %1, mode %2: %3").arg(RowKernelChoice::name(kernel))
                                    .arg(mode).arg(firstDifference(*widget.image(), expected))));
        }
        // More bands than this machine has threads, rendered last to first:
        // no band may lean on rows of another.
        const WaveField &field = widget.waveField();
        QImage banded(size, QImage::Format_RGB32);
        banded.fill(0);
        const auto bands = QtLumivane::splitBands(2, 7, size.height());
        for (int i = bands.size() - 1; i >= 0; --i)
            field.renderRows(time, bands[i].first, bands[i].second, banded.bits(), banded.bytesPerLine());
        QVERIFY2(firstDifference(banded, expected).isEmpty(),
                 qPrintable(QStringLiteral("kernel %1, 7 bands: %2").arg(RowKernelChoice::name(kernel))
                                .arg(firstDifference(banded, expected))));
    }
}

void TestKernels::plainLoopEqualsReference_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("time");
    QTest::newRow("33x20 t=4") << QSize(33, 20) << 4;
    QTest::newRow("1920x1080 t=12345") << QSize(1920, 1080) << 12345;
    QTest::newRow("1080x1920 t=58") << QSize(1080, 1920) << 58;
}

void TestKernels::plainLoopEqualsReference()
{
    // The benchmark's baseline must compute the very frame it is compared with.
    QFETCH(QSize, size);
    QFETCH(int, time);
    QImage image(size, QImage::Format_RGB32);
    Reference::PlainLoop(size.width(), size.height())
        .render(time, reinterpret_cast<QRgb *>(image.bits()), image.bytesPerLine() / 4);
    QCOMPARE(firstDifference(image, Reference::Field().frame(size.width(), size.height(), time)), QString());
}

namespace {

// A row whose every pixel sits on a truncation boundary, where float lanes
// alone could go either way: the row kernels must still give the plain
// path's pixels.
struct BoundaryRow
{
    static constexpr int Count = 37; // two whole vectors and a part
    std::vector<double> columnRing = std::vector<double>(48, 0.0);
    std::vector<double> base = std::vector<double>(48, 3.0);
    std::vector<float> baseFloat = std::vector<float>(48, 3.0f);
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(64);
    WaveField field;
    RowSpan row{};

    RowSpan &span()
    {
        for (int i = 0; i < int(palette.size()); ++i)
            palette[i] = 0xFF000000u | std::uint32_t(i * 0x010203);
        row = { columnRing.data(), base.data(), baseFloat.data(), field.sinTable(), field.sineSlices(), palette.data(), Count,
                1.0, 1.0, 0.0, 0.0 };
        return row;
    }

    // The ring wave of column x as the plain path looks it up.
    double ringWave(int x) const
    {
        const float v = float(columnRing[x] + row.ring);
        return field.sinTable()[WaveField::tableIndex(double(WaveField::fastSqrt(v)) + row.time)];
    }
};

// The first frame time from start on at which (root + time) * scale, the
// plain path's ring-wave angle for this root, lies within 1e-7 of a whole
// number.
float timeOnAngleBoundary(float root, float start)
{
    for (float time = start;; time = std::nextafter(time, 2.0f * start)) {
        const double k = (double(root) + double(time)) * double(WaveConstants::IndexScale);
        if (std::fabs(k - std::round(k)) < 1e-7)
            return time;
    }
}

} // namespace

void TestKernels::guardRecomputesBoundaryLanes_data()
{
    QTest::addColumn<bool>("paletteBoundary");
    QTest::newRow("palette position a whole number") << true;
    QTest::newRow("ring-wave angle a whole number") << false;
}

void TestKernels::guardRecomputesBoundaryLanes()
{
    QFETCH(bool, paletteBoundary);
    BoundaryRow fixture;
    RowSpan &row = fixture.span();
    int floatsWrong = 0;
    if (paletteBoundary) {
        // base + ring wave = 4 exactly, so the palette position is 4; base
        // rounded to float makes a float sum a hair off it.
        for (int x = 0; x < BoundaryRow::Count; ++x) {
            fixture.columnRing[x] = 3.0 + 0.731 * x;
            fixture.base[x] = 4.0 - fixture.ringWave(x);
            fixture.baseFloat[x] = float(fixture.base[x]);
            floatsWrong += int((fixture.baseFloat[x] + float(fixture.ringWave(x))) * 1.0f) != 4;
        }
    } else {
        // Root 2 in every column (v = 4) and a time that puts the angle on a
        // whole number: the float product is off by far more than that. The
        // padding past the row's end too, whose lanes, a whole vector past
        // it among them, must never be recomputed.
        std::fill(fixture.columnRing.begin(), fixture.columnRing.end(), 3.0);
        const float time = timeOnAngleBoundary(2.0f, 1.0f);
        row.time = time;
        const double exact = (2.0 + double(time)) * double(WaveConstants::IndexScale);
        floatsWrong = int((2.0f + time) * WaveConstants::IndexScale) != int(exact) ? BoundaryRow::Count : 0;
        // Either way the lanes must be recomputed; count the fixture as hard
        // when plain floats land on the other side.
        QVERIFY(std::fabs(exact - std::round(exact)) < 1e-7);
    }
    qInfo("plain float arithmetic truncates %d of %d lanes the wrong way", floatsWrong, BoundaryRow::Count);

    std::vector<std::uint32_t> expected(BoundaryRow::Count);
    RowKernels::renderScalar(row, expected.data());
    for (RowKernelChoice::Id kernel : RowKernelChoice::available()) {
        std::vector<std::uint32_t> pixels(BoundaryRow::Count + 1, 0xDEADBEEF);
        const int recomputed = RowKernelChoice::render(kernel)(row, pixels.data());
        QCOMPARE(pixels.back(), 0xDEADBEEF); // nothing past the row
        pixels.pop_back();
        QVERIFY2(pixels == expected, qPrintable(RowKernelChoice::name(kernel)));
        if (kernel == RowKernelChoice::Avx2Float || kernel == RowKernelChoice::Avx512Float)
            QCOMPARE(recomputed, BoundaryRow::Count);
    }
}

void TestKernels::guardIsHitOnRealFrames()
{
    // A saver's frames: a small share of lanes is recomputed, and the frame
    // still equals the reference (framesEqualReference checks more frames).
    WaveField field;
    field.resize(1920, 1080, Qt::black, Qt::blue, Qt::white);
    QImage image(1920, 1080, QImage::Format_RGB32);
    QVector<QImage> expected;
    const int times[] = { 0, 1, 500, 12345, 90000 };
    for (int time : times)
        expected.append(Reference::Field().frame(1920, 1080, time));
    bool tried = false;
    for (RowKernelChoice::Id kernel : { RowKernelChoice::Avx2Float, RowKernelChoice::Avx512Float }) {
        if (!RowKernelChoice::select(kernel))
            continue;
        tried = true;
        qint64 recomputed = 0;
        for (int i = 0; i < 5; ++i) {
            field.columnStep(times[i]);
            recomputed += field.renderRows(times[i], 0, 1080, image.bits(), image.bytesPerLine());
            QCOMPARE(image, expected[i]);
        }
        const double share = double(recomputed) / (5.0 * 1500 * 844);
        qInfo("%s recomputed %lld distinct pixels of 5 frames (%.4f %%)", qPrintable(RowKernelChoice::name(kernel)),
              recomputed, share * 100.0);
        QVERIFY(recomputed > 0);
        QVERIFY(share < 0.01);
    }
    if (!tried)
        QSKIP("this processor runs no float-lane kernel");
}

void TestKernels::splitSineStaysWithinBound()
{
    // The AVX-512 float kernel's sines come from four slices of the tables;
    // its palette guard allows them SineError, which every index must keep.
    const WaveField field;
    double worst = 0.0;
    for (int k = 0; k < WaveField::TableSize; ++k) {
        const float split = RowKernels::splitSine(field.sinTable(), field.cosTable(), k);
        worst = std::max(worst, std::fabs(double(split) - double(field.sinTable()[k])));
    }
    qInfo("split sine: largest difference from the table %g (bound %g)", worst, double(RowKernels::SineError));
    QVERIFY(RowKernels::sineSplitFits(field.sinTable(), field.cosTable()));
    QVERIFY(worst < double(RowKernels::SineError));

    // A table the slices don't add up to must fail the check that offers
    // the kernel: entry 86 is formed from entries 64 and 22.
    std::vector<float> sinTable(field.sinTable(), field.sinTable() + WaveField::TableSize);
    sinTable[86] += 2.0f * RowKernels::SineError;
    QVERIFY(!RowKernels::sineSplitFits(sinTable.data(), field.cosTable()));
}

LUMIVANE_TEST_MAIN(TestKernels)
#include "tst_kernels.moc"
