// SPDX-License-Identifier: MIT
// The effect widget: frame loop, resize, colours, rate, row bands, keys and
// the statistics overlay.
#include "effect/qtlumivane.h"
#include "effect/referencefield.h"
#include "effect/wavefield.h"
#include "support/testmain.h"
#include "support/widgetdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using Band = QPair<int, int>;
Q_DECLARE_METATYPE(QVector<Band>)
Q_DECLARE_METATYPE(OverlayText::Statistics)

namespace {

// Every row 0..h-1 in exactly one band, in ascending, contiguous order.
bool coversOnce(const QVector<Band> &bands, int height)
{
    int next = 0;
    for (const Band &band : bands) {
        if (band.first != next || band.second < band.first)
            return false;
        next = band.second;
    }
    return next == height;
}

bool hasWhite(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == 0xFFFFFFFF)
                return true;
    return false;
}

// A palette without white, so that overlay text stands out.
const QColor kDark1(0, 0, 0), kDark2(0, 0, 128), kDark3(40, 40, 40);

} // namespace

class TestQtLumivane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ticksAdvanceTheSharedCounter();
    void imageFollowsEveryResize_data();
    void imageFollowsEveryResize();
    void colourSetterResetsStatistics();
    void fpsToInterval_data();
    void fpsToInterval();
    void keyCommands();
    void splitBands_data();
    void splitBands();
    void threadModesGiveIdenticalFrames_data();
    void threadModesGiveIdenticalFrames();
    void modeSwitchResplitsBeforeNextFrame();
    void overlayLines_data();
    void overlayLines();
    void overlayPaintsOnlyItsLines();
    void overlaySwitchUncountedAndFirstFrameCounted();
    void renderTimeFollowsAFineClock_data();
    void renderTimeFollowsAFineClock();
    void bandThreadsOutliveFrames();
    void bandsNoJobTookAreRenderedHere_data();
    void bandsNoJobTookAreRenderedHere();
};

void TestQtLumivane::initTestCase()
{
    qRegisterMetaType<QImage *>();
}

void TestQtLumivane::init()
{
    QtLumivane::setFrameCounter(0);
}

void TestQtLumivane::ticksAdvanceTheSharedCounter()
{
    QtLumivane first;
    QtLumivane second;
    prepare(first);
    prepare(second);
    first.resize(64, 48);
    second.resize(64, 48);
    const Reference::Field reference;

    QSignalSpy drawn(&first, SIGNAL(drawEvent(QImage *)));
    tick(first);
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(*first.image(), reference.frame(64, 48, 0));
    tick(first);
    QCOMPARE(*first.image(), reference.frame(64, 48, 1));
    tick(second); // both widgets advance the one counter
    QCOMPARE(*second.image(), reference.frame(64, 48, 2));
    tick(first);
    QCOMPARE(*first.image(), reference.frame(64, 48, 3));
    QCOMPARE(QtLumivane::frameCounter(), 4);
}

void TestQtLumivane::imageFollowsEveryResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("300x200") << QSize(300, 200);
    QTest::newRow("zero width") << QSize(0, 50);
    QTest::newRow("zero height") << QSize(50, 0);
    QTest::newRow("wide") << QSize(1700, 3);
}

void TestQtLumivane::imageFollowsEveryResize()
{
    QFETCH(QSize, size);
    QtLumivane widget;
    prepare(widget);
    widget.resize(80, 60);
    widget.resize(size);
    tick(widget); // renders nothing on an empty size, never divides by zero
    if (size.isEmpty()) {
        QVERIFY(widget.image()->isNull());
        widget.resize(20, 10); // a real size restores everything
        QCOMPARE(*widget.image(), Reference::Field().frame(20, 10, 0));
    } else {
        QCOMPARE(widget.image()->size(), size);
        QCOMPARE(widget.waveField().width(), size.width());
    }
}

void TestQtLumivane::colourSetterResetsStatistics()
{
    QtLumivane widget;
    prepare(widget);
    widget.resize(40, 30);
    tick(widget);
    tick(widget);
    QCOMPARE(widget.frames(), 2);
    widget.setColor2(Qt::red);
    QCOMPARE(widget.frames(), 0);
    QCOMPARE(widget.renderTime(), 0.0);
    QCOMPARE(QtLumivane::frameCounter(), 2);
    QCOMPARE(*widget.image(), Reference::Field().frame(40, 30, 0, Qt::black, Qt::red, Qt::white));
}

void TestQtLumivane::fpsToInterval_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("interval");
    QTest::newRow("default 25 divides 1000 exactly") << 25 << 40;
    QTest::newRow("30 rounds the interval down") << 30 << 33;
    QTest::newRow("60 rounds the interval down") << 60 << 16;
    QTest::newRow("slider's top 100") << 100 << 10;
    QTest::newRow("above 1000: interval 0, as fast as possible") << 1001 << 0;
}

void TestQtLumivane::fpsToInterval()
{
    QFETCH(int, fps);
    QFETCH(int, interval);
    QtLumivane widget;
    QCOMPARE(frameTimer(widget)->interval(), 40);
    widget.setFps(fps);
    QCOMPARE(widget.fps(), fps);
    QCOMPARE(frameTimer(widget)->interval(), interval);
    QVERIFY(frameTimer(widget)->isActive());
}

void TestQtLumivane::keyCommands()
{
    QtLumivane widget;
    widget.show();
    widget.resize(30, 20);
    QTimer *timer = frameTimer(widget);
    QVERIFY(widget.keyCommand(Qt::Key_T));
    QCOMPARE(timer->interval(), 0);
    QVERIFY(widget.keyCommand(Qt::Key_T));
    QCOMPARE(timer->interval(), 40);
    widget.setFps(30);
    widget.keyCommand(Qt::Key_T);
    widget.keyCommand(Qt::Key_T);
    QCOMPARE(timer->interval(), 33);

    QVERIFY(widget.keyCommand(Qt::Key_Space));
    QVERIFY(widget.text());
    QVERIFY(widget.keyCommand(Qt::Key_0));
    QCOMPARE(widget.threadMode(), 0);
    QVERIFY(widget.keyCommand(Qt::Key_1));
    QCOMPARE(widget.threadMode(), 1);
    QVERIFY(widget.keyCommand(Qt::Key_2));
    QCOMPARE(widget.threadMode(), 2);
    QVERIFY(!widget.keyCommand(Qt::Key_Escape));
    QVERIFY(!widget.keyCommand(Qt::Key_Shift));
}

void TestQtLumivane::splitBands_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("height");
    QTest::addColumn<QVector<Band>>("bands");
    QTest::newRow("mode 1, 5 rows") << 1 << 4 << 5 << QVector<Band>{ { 0, 2 }, { 2, 5 } };
    QTest::newRow("mode 1, 1 row") << 1 << 8 << 1 << QVector<Band>{ { 0, 0 }, { 0, 1 } };
    QTest::newRow("mode 2, 4 jobs, 7 rows")
        << 2 << 4 << 7 << QVector<Band>{ { 0, 1 }, { 1, 3 }, { 3, 5 }, { 5, 7 } };
    QTest::newRow("mode 2, 4 jobs, 3 rows")
        << 2 << 4 << 3 << QVector<Band>{ { 0, 0 }, { 0, 1 }, { 1, 2 }, { 2, 3 } };
    QTest::newRow("mode 2, 1 job") << 2 << 1 << 9 << QVector<Band>{ { 0, 9 } };
    QTest::newRow("mode 1, 1 job takes it all") << 1 << 1 << 9 << QVector<Band>{ { 0, 9 } };
    QTest::newRow("mode 0 has no bands") << 0 << 4 << 9 << QVector<Band>{};
    QTest::newRow("mode 2, no rows") << 2 << 2 << 0 << QVector<Band>{ { 0, 0 }, { 0, 0 } };
}

void TestQtLumivane::splitBands()
{
    QFETCH(int, mode);
    QFETCH(int, jobs);
    QFETCH(int, height);
    QFETCH(QVector<Band>, bands);
    const QVector<Band> split = QtLumivane::splitBands(mode, jobs, height);
    QCOMPARE(split, bands);
    if (mode != 0)
        QVERIFY(coversOnce(split, height));
}

void TestQtLumivane::threadModesGiveIdenticalFrames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("time");
    QTest::newRow("uneven bands 101x37") << QSize(101, 37) << 17;
    QTest::newRow("wide 1733x41") << QSize(1733, 41) << 5000;
    QTest::newRow("one row") << QSize(64, 1) << 3;
}

void TestQtLumivane::threadModesGiveIdenticalFrames()
{
    QFETCH(QSize, size);
    QFETCH(int, time);
    const QImage expected = Reference::Field().frame(size.width(), size.height(), time);
    for (int mode = 0; mode <= 2; ++mode) {
        QtLumivane widget;
        prepare(widget);
        widget.setThreadMode(mode);
        widget.resize(size);
        QtLumivane::setFrameCounter(time);
        tick(widget);
        QVERIFY2(*widget.image() == expected, qPrintable(QStringLiteral("mode %1").arg(mode)));
        if (mode != 0)
            QVERIFY(coversOnce(widget.bands(), size.height()));
    }
}

void TestQtLumivane::modeSwitchResplitsBeforeNextFrame()
{
    QtLumivane widget;
    prepare(widget);
    widget.setThreadMode(0);
    widget.resize(50, 31);
    widget.resize(50, 77); // bands left over from mode 0 would be stale
    widget.setThreadMode(2);
    QVERIFY(coversOnce(widget.bands(), 77));
    QCOMPARE(*widget.image(), Reference::Field().frame(50, 77, 0));
    QtLumivane::setFrameCounter(9);
    tick(widget);
    QCOMPARE(*widget.image(), Reference::Field().frame(50, 77, 9));
}

void TestQtLumivane::overlayLines_data()
{
    QTest::addColumn<OverlayText::Statistics>("state");
    // What each line of the top block shows of the statistics; a null
    // entry is a line that must stay blank.
    QTest::addColumn<QStringList>("figures");

    OverlayText::Statistics big;
    big.sArchitecture = QStringLiteral("AMD64");
    big.sIdentifier = QStringLiteral("Family 6");
    big.iThreadMode = 2;
    big.iIdealThreads = 8;
    big.iWidth = 1920;
    big.iHeight = 1080;
    big.iFps = 25;
    big.iFrames = 10;
    big.dRenderTime = 250.0;
    QTest::newRow("ideal threads, 10 frames in 250 ms: 25 ms a frame, 40 fps at most")
        << big
        << QStringList{ QStringLiteral("AMD64 Family 6"), QStringLiteral("8 threads"),
                        QStringLiteral("1920 x 1080 | 2.0736 MPix"), QStringLiteral("25 fps"),
                        QStringLiteral("10"), QStringLiteral("40 fps (160 %)"), QStringLiteral("25 ms") };

    OverlayText::Statistics small = big;
    small.sArchitecture.clear();
    small.sIdentifier.clear();
    small.iThreadMode = 1;
    small.iWidth = 1366;
    small.iHeight = 768;
    small.iFrames = 1;
    small.dRenderTime = 0.0;
    QTest::newRow("two threads, no time measured yet: infinite rate, no processor named")
        << small
        << QStringList{ QString(), QStringLiteral("2 threads"), QStringLiteral("1366 x 768 | 1.04909 MPix"),
                        QStringLiteral("25 fps"), QStringLiteral("1"), QStringLiteral("inf fps (inf %)"),
                        QStringLiteral("0 ms") };

    OverlayText::Statistics low = big;
    low.iThreadMode = 0;
    low.iHeight = 250;
    low.iFps = 30;
    QTest::newRow("main thread, 30 fps, a height where the legend reaches into the block")
        << low << QStringList{ QStringLiteral("AMD64 Family 6"), QStringLiteral("main thread"),
                               QStringLiteral("1920 x 250"), QStringLiteral("30 fps") };
}

void TestQtLumivane::overlayLines()
{
    QFETCH(OverlayText::Statistics, state);
    QFETCH(QStringList, figures);
    const auto lines = OverlayText::lines(state);
    QCOMPARE(lines.size(), 12);
    for (int i = 0; i < figures.size(); ++i) {
        if (figures[i].isNull())
            QVERIFY2(lines[i].second.trimmed().isEmpty(), qPrintable(lines[i].second));
        else
            QVERIFY2(lines[i].second.contains(figures[i]), qPrintable(lines[i].second));
    }

    // The block of seven lines stays at the top and the legend of five
    // follows the bottom edge, a line every 20 pixels, the last one inside.
    OverlayText::Statistics taller = state;
    taller.iHeight += 300;
    const auto moved = OverlayText::lines(taller);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(moved[i].first, lines[i].first + (i < 7 ? 0 : 300));
    for (int i = 1; i < 7; ++i)
        QVERIFY(lines[i].first > lines[i - 1].first);
    for (int i = 8; i < 12; ++i)
        QCOMPARE(lines[i].first, lines[i - 1].first + 20);
    QVERIFY(lines[11].first < state.iHeight);
    QVERIFY(lines[0].first > 0);

    // Where the keys do not reach the widget (preview, dialog), no legend.
    OverlayText::Statistics keyless = state;
    keyless.bKeysLegend = false;
    QCOMPARE(OverlayText::lines(keyless), lines.mid(0, 7));
}

void TestQtLumivane::overlayPaintsOnlyItsLines()
{
    QtLumivane widget;
    prepare(widget);
    widget.setColor1(kDark1);
    widget.setColor2(kDark2);
    widget.setColor3(kDark3);
    widget.resize(600, 500);
    widget.setKeysLegend(true); // as the saver window's
    widget.setText(true);
    tick(widget);
    const QImage &image = *widget.image();
    QVERIFY(hasWhite(image, QRect(10, 0, 590, 24)));      // line 1
    QVERIFY(hasWhite(image, QRect(10, 466, 590, 34)));    // line 12 at 480
    QVERIFY(!hasWhite(image, QRect(0, 190, 600, 196)));   // between the block and the legend
    widget.setKeysLegend(false);
    tick(widget);
    QVERIFY(hasWhite(*widget.image(), QRect(10, 0, 590, 24)));
    QVERIFY(!hasWhite(*widget.image(), QRect(0, 190, 600, 310))); // no legend
    widget.setText(false);
    tick(widget);
    QVERIFY(!hasWhite(*widget.image(), image.rect()));
}

// Switching the overlay on renders the image again, which is no frame of
// the timer: it counts neither a frame nor render time. The first tick
// counts before its overlay is drawn, so that overlay already says 1.
void TestQtLumivane::overlaySwitchUncountedAndFirstFrameCounted()
{
    QtLumivane widget;
    prepare(widget);
    widget.resize(200, 200);
    widget.setText(true);
    QCOMPARE(widget.frames(), 0);
    QCOMPARE(widget.renderTime(), 0.0);
    tick(widget);
    QCOMPARE(widget.frames(), 1);
    QVERIFY(widget.renderTime() > 0.0);
}

void TestQtLumivane::renderTimeFollowsAFineClock_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    // Frames well under a millisecond: whole milliseconds per frame would
    // sum to nearly nothing.
    QTest::newRow("small, GUI thread") << QSize(320, 200) << 0;
    QTest::newRow("small, bands") << QSize(320, 200) << 2;
    QTest::newRow("1280x720, bands") << QSize(1280, 720) << 2;
}

void TestQtLumivane::renderTimeFollowsAFineClock()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QtLumivane widget;
    prepare(widget);
    widget.setThreadMode(mode);
    widget.resize(size);
    // Each tick timed from outside: what the widget adds for a frame lies
    // within it, and it is most of it (the rest is the signal and the
    // repaint request). The median ratio shrugs off a tick the machine
    // interrupted outside the measured part.
    const int frames = 100;
    QVector<double> ratios;
    double outside = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double before = widget.renderTime();
        QElapsedTimer clock;
        clock.start();
        tick(widget);
        const double tickMs = double(clock.nsecsElapsed()) / 1e6;
        outside += tickMs;
        ratios.append((widget.renderTime() - before) / tickMs);
    }
    std::sort(ratios.begin(), ratios.end());
    QCOMPARE(widget.frames(), frames);
    QVERIFY2(widget.renderTime() <= outside,
             qPrintable(QStringLiteral("%1 ms inside, %2 ms outside").arg(widget.renderTime()).arg(outside)));
    QVERIFY2(ratios[frames / 2] >= 0.95,
             qPrintable(QStringLiteral("median share %1, %2 ms of %3 ms")
                            .arg(ratios[frames / 2]).arg(widget.renderTime()).arg(outside)));
}

void TestQtLumivane::bandThreadsOutliveFrames()
{
    // The threads of the process, as the kernel lists them: a pool that
    // ended its threads after each frame would leave none of them behind,
    // and one that started new ones would show new ids.
    const auto threadIds = [] {
        QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ids.sort();
        return ids;
    };
    // Elsewhere (under Wine too, where /proc is the host's view) the path
    // does not list this process's threads.
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("thread ids are read from Linux's /proc/self/task");
    if (threadIds().isEmpty())
        QSKIP("no /proc/self/task here");
    // Threads of widgets gone before may still be on their way out, so
    // only the threads that are new since then count.
    const QStringList before = threadIds();
    const auto newThreads = [&] {
        QSet<QString> ids;
        for (const QString &id : threadIds())
            if (!before.contains(id))
                ids.insert(id);
        return ids;
    };
    auto widget = std::make_unique<QtLumivane>();
    prepare(*widget);
    widget->resize(96, 61);
    const Reference::Field reference;
    // Frames, a resize and mode switches between them: every frame is whole
    // when the tick returns, no pool thread ends, and no more threads than
    // the pool may hold ever exist (a pool that ended them every frame
    // would show new ids each time).
    QSet<QString> seen;
    QSet<QString> previous;
    for (int i = 0; i < 40; ++i) {
        if (i == 10)
            widget->resize(97, 40);
        if (i == 20)
            widget->setThreadMode(1);
        if (i == 30)
            widget->setThreadMode(2);
        QtLumivane::setFrameCounter(i);
        tick(*widget);
        QCOMPARE(*widget->image(), reference.frame(widget->width(), widget->height(), i));
        const QSet<QString> now = newThreads();
        QVERIFY2(now.contains(previous), qPrintable(QStringLiteral("a pool thread ended after frame %1").arg(i)));
        seen.unite(now);
        previous = now;
    }
    QVERIFY(!seen.isEmpty());
    QVERIFY2(seen.size() <= widget->idealThreads(), qPrintable(QStringLiteral("%1 threads").arg(seen.size())));
    // Going, the widget ends its threads.
    widget.reset();
    QTRY_VERIFY(!newThreads().intersects(seen));
}

void TestQtLumivane::bandsNoJobTookAreRenderedHere_data()
{
    // How the pool treats each job handed to it: "r" refuses it, "l" says
    // yes and loses it (a thread that could not be created), "s" runs it.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("pool");
    QTest::newRow("mode 2, every job refused") << 2 << QStringLiteral("r");
    QTest::newRow("mode 2, every job lost") << 2 << QStringLiteral("l");
    QTest::newRow("mode 2, the first lost, then run") << 2 << QStringLiteral("ls");
    QTest::newRow("mode 2, the first run, then refused") << 2 << QStringLiteral("sr");
    QTest::newRow("mode 1, the first refused, then lost") << 1 << QStringLiteral("rl");
}

void TestQtLumivane::bandsNoJobTookAreRenderedHere()
{
    QFETCH(int, mode);
    QFETCH(QString, pool);
    const QSize size(83, 45);
    auto widget = std::make_unique<QtLumivane>();
    prepare(*widget);
    widget->setThreadMode(mode);
    widget->resize(size);
    QVector<QRunnable *> lost;
    int handed = 0;
    RowBands &bands = widget->rowBands();
    bands.setStarter([&](QRunnable *job) {
        const QChar how = pool.at(std::min(handed++, pool.size() - 1));
        if (how == QLatin1Char('l'))
            lost.append(job);
        return how == QLatin1Char('s') ? bands.pool()->tryStart(job) : how == QLatin1Char('l');
    });
    const Reference::Field reference;
    for (const int time : { 31, 32, 4000 }) {
        QtLumivane::setFrameCounter(time);
        tick(*widget);
        QVERIFY2(*widget->image() == reference.frame(size.width(), size.height(), time),
                 qPrintable(QStringLiteral("frame %1").arg(time)));
    }
    // A refused or lost job leaves its band to a job that runs, or to this
    // thread when none does; a frame never waits for it.
    if (!pool.contains(QLatin1Char('s')))
        QVERIFY(bands.bandsTakenOver() > 0);
    // Lost jobs that start late, after their frames, find nothing to do.
    const QImage last = *widget->image();
    for (QRunnable *job : lost)
        job->run();
    QCOMPARE(*widget->image(), last);
    widget.reset();
}

LUMIVANE_TEST_MAIN(TestQtLumivane)
#include "tst_qtlumivane.moc"
