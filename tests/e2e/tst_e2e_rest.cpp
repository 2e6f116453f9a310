// SPDX-License-Identifier: MIT
// The real program rests while nothing of it can be seen, on an Xvfb: the
// saver covered by another window, the preview's host unmapped. Which frame
// is on screen is found by matching the top rows against the plain
// reference, so the test sees the frame counter itself: it stands while the
// window rests and goes on from where it stood afterwards. How soon frames
// are back after uncovering is printed; LUMIVANE_REST_SCREEN=<W>x<H> runs
// on a screen of that size to measure it there.
#include "effect/referencefield.h"
#include "lumivanecopy.h"
#include "xserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cstring>

namespace {

// Long enough that a window rendering on would be dozens of frames ahead.
const int kRestTime = 3000; // ms
// At 25 fps the rest is worth 75 frames; a resting window takes the few it
// renders before the covering window's event reaches it.
const int kMostFramesAcrossRest = 25;
// Rows compared with the reference to tell a frame's time.
const int kRows = 4;
const QRect kHostGeometry(20, 30, 152, 112);

// The time of the frame whose top rows the image shows, searched from
// first to last; -1 when none of them is shown.
int frameTime(const QImage &shot, int first, int last)
{
    static const Reference::Field field;
    if (shot.isNull())
        return -1;
    for (int time = first; time <= last; ++time) {
        const QImage rows = field.frame(shot.width(), kRows, time);
        bool same = true;
        for (int y = 0; y < kRows && same; ++y)
            same = std::memcmp(rows.constScanLine(y), shot.constScanLine(y), size_t(shot.width()) * 4) == 0;
        if (same)
            return time;
    }
    return -1;
}

// Processor time the process has used, in clock ticks: utime and stime of
// /proc/<pid>/stat; -1 once it is gone.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces itself:
    // utime and stime are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Whether the process comes to rest within the timeout: it uses no
// processor time for kStillFor on end. A saver that renders on takes
// several ticks a second even for a small screen.
bool waitForRest(qint64 pid, int timeout)
{
    const int kStillFor = 2000; // ms
    qint64 ticks = processorTicks(pid);
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor([&] {
        const qint64 now = processorTicks(pid);
        if (now != ticks) {
            ticks = now;
            still.restart();
        }
        return now >= 0 && still.elapsed() >= kStillFor;
    }, timeout);
}

} // namespace

class TestRestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saverRestsWhileCovered_data();
    void saverRestsWhileCovered();
    void keyEndsRestingSaver();
    void previewRestsWhileHostUnmapped();

private:
    // The frame time shown by the top rows of the area, once one from
    // first to first + range is shown; -1 when none is within the timeout.
    int waitForFrame(const QRect &area, int first, int range = 2000) const;
    xcb_window_t createCover(const QRect &geometry) const;

    XServer _server;
    QRect _screen { 0, 0, 640, 480 };
};

void TestRestEndToEnd::initTestCase()
{
    const QStringList size = qEnvironmentVariable("LUMIVANE_REST_SCREEN").split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        _screen.setSize(QSize(size[0].toInt(), size[1].toInt()));
    QVERIFY2(_server.start(_screen.size()), qPrintable(_server.errorText()));
}

int TestRestEndToEnd::waitForFrame(const QRect &area, int first, int range) const
{
    const QRect rows(area.topLeft(), QSize(area.width(), kRows));
    int time = -1;
    const bool shown = QTest::qWaitFor([&] {
        time = frameTime(_server.grab(rows), first, first + range);
        return time >= 0;
    }, XServer::Timeout);
    return shown ? time : -1;
}

xcb_window_t TestRestEndToEnd::createCover(const QRect &geometry) const
{
    // Override-redirect, as a notification or another saver would be: no
    // window manager may move it aside.
    xcb_connection_t *c = _server.connection();
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t values[] = { 0x000000, 1 };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, _server.root(), int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    return cover;
}

void TestRestEndToEnd::saverRestsWhileCovered_data()
{
    QTest::addColumn<QRect>("cover");
    QTest::addColumn<bool>("rests");

    QTest::newRow("covered completely") << _screen << true;
    QTest::newRow("covered beyond its edges") << _screen.adjusted(-10, -10, 10, 10) << true;
    // One column left in sight: the saver must go on for it.
    QTest::newRow("one column in sight") << _screen.adjusted(0, 0, -1, 0) << false;
}

void TestRestEndToEnd::saverRestsWhileCovered()
{
    QFETCH(QRect, cover);
    QFETCH(bool, rests);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    QVERIFY2(_server.waitForWindow(_screen) != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));
    const int before = waitForFrame(_screen, 0);
    QVERIFY2(before >= 0, "the screen shows no frame of the wave field");

    xcb_connection_t *c = _server.connection();
    const xcb_window_t window = createCover(cover);
    xcb_map_window(c, window);
    _server.roundTrip();
    if (rests) {
        QTest::qWait(kRestTime);
    } else {
        const QRect inSight(_screen.right(), 0, 1, _screen.height());
        QVERIFY2(_server.waitForChange(inSight), "the column in sight stands still");
    }

    QElapsedTimer clock;
    clock.start();
    xcb_destroy_window(c, window);
    _server.roundTrip();
    if (rests) {
        // A narrow search, so that the screen is looked at often.
        const int after = waitForFrame(_screen, before, kMostFramesAcrossRest);
        const qint64 shown = clock.elapsed();
        QVERIFY2(after >= 0, qPrintable(QStringLiteral("frames went on while covered: none from %1 to %2 shown")
                                            .arg(before).arg(before + kMostFramesAcrossRest)));
        const int next = waitForFrame(_screen, after + 1, kMostFramesAcrossRest);
        qInfo("uncovered: frame %d (%d before the rest) after %lld ms, frame %d after %lld ms", after, before,
              shown, next, clock.elapsed());
        QVERIFY(next > after);
    }
    // Animates on.
    const int later = waitForFrame(_screen, before + 1);
    QVERIFY(later > before);
    QVERIFY(waitForFrame(_screen, later + 1) > later);
    QVERIFY(saver->state() == QProcess::Running);

    // Input ends it as ever.
    QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, XServer::Timeout), LumivaneCopy::describe(saver));
}

// The keyboard's focus stays with the saver under the covering window, as
// it does while the display is off.
void TestRestEndToEnd::keyEndsRestingSaver()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    QVERIFY2(_server.waitForWindow(_screen) != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));
    QVERIFY(waitForFrame(_screen, 0) >= 0);
    const xcb_window_t window = createCover(_screen);
    xcb_map_window(_server.connection(), window);
    _server.roundTrip();
    QVERIFY2(waitForRest(saver->processId(), XServer::Timeout), "the covered saver renders on");

    QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, XServer::Timeout), LumivaneCopy::describe(saver));
    xcb_destroy_window(_server.connection(), window);
    _server.roundTrip();
}

void TestRestEndToEnd::previewRestsWhileHostUnmapped()
{
    QProcess host;
    host.setProcessEnvironment(_server.environment());
    host.start(QStringLiteral(LUMIVANE_E2E_HOSTWINDOW),
               { QString::number(kHostGeometry.width()), QString::number(kHostGeometry.height()),
                 QString::number(kHostGeometry.x()), QString::number(kHostGeometry.y()) });
    QTRY_VERIFY_WITH_TIMEOUT(host.canReadLine(), XServer::Timeout);
    const xcb_window_t hostWindow = xcb_window_t(host.readLine().trimmed().toUInt());
    QVERIFY(hostWindow != XCB_WINDOW_NONE);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *preview = copy.start({ QStringLiteral("/p"), QString::number(hostWindow) }, _server.environment());
    const int before = waitForFrame(kHostGeometry, 0);
    QVERIFY2(before >= 0, "the host shows no frame of the wave field; preview " + LumivaneCopy::describe(preview));

    xcb_connection_t *c = _server.connection();
    xcb_unmap_window(c, hostWindow);
    _server.roundTrip();
    QTest::qWait(kRestTime);
    QVERIFY(preview->state() == QProcess::Running);
    xcb_map_window(c, hostWindow);
    _server.roundTrip();

    const int after = waitForFrame(kHostGeometry, before, kMostFramesAcrossRest);
    QVERIFY2(after >= 0, qPrintable(QStringLiteral("frames went on while unmapped: none from %1 to %2 shown")
                                        .arg(before).arg(before + kMostFramesAcrossRest)));
    QVERIFY(waitForFrame(kHostGeometry, after + 1) > after);

    // The preview still ends with its host.
    host.write("destroy\n");
    QVERIFY(LumivaneCopy::waitForExit(&host, XServer::Timeout));
    QVERIFY2(LumivaneCopy::waitForExit(preview, XServer::Timeout), LumivaneCopy::describe(preview));
}

QTEST_GUILESS_MAIN(TestRestEndToEnd)
#include "tst_e2e_rest.moc"
