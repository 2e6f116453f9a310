// SPDX-License-Identifier: MIT
// Saver mode on X servers built in ways a desktop seldom is: two X screens
// of one display, layout changes with a still pointer, another client
// unmapping the saver's windows, and an 8-bit screen the frames cannot be
// put on.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QtTest>

namespace {

// No run of a test reaches this frame time at 25 frames a second.
const int kLatestFrame = 5000;
const char kUnusableVisual[] = "the window takes no 32-bit pixels as they are";

// The System V shared memory segments the process pid created: for each,
// whether it is marked for removal (it goes once nobody has it attached).
QVector<bool> segmentsOf(qint64 pid)
{
    QVector<bool> removable;
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly))
        return removable;
    table.readLine(); // the column names
    const int modeColumn = 2;
    const int creatorColumn = 4;
    const int markedForRemoval = 01000;
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > creatorColumn && fields.at(creatorColumn).toLongLong() == pid)
            removable.append(fields.at(modeColumn).toInt(nullptr, 8) & markedForRemoval);
    }
    return removable;
}

// Types a key, which ends the saver, and sees it end well.
void endByKey(XServer &server, QProcess *saver)
{
    QVERIFY(server.xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

// Saver mode with its window on each of the two X screens.
struct BothScreens
{
    LumivaneCopy copy;
    QProcess *saver = nullptr;
    xcb_window_t first = XCB_WINDOW_NONE;
    xcb_window_t second = XCB_WINDOW_NONE;
};

} // namespace

class TestX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saverCoversEveryXScreen();
    void unmappedWindowsEndSaver();
    void minimisedWindowRests();
    void sharedSegmentsAreNeverLeftBehind();
    void layoutChangesEndNothing();
    void eightBitScreenSaidOnce();

private:
    // Starts saver mode and waits for its window on both X screens.
    void startOnBothScreens(BothScreens &run);

    XServer _server;
    // Of different sizes, so that a window on the wrong screen shows.
    const QRect _first { 0, 0, 400, 300 };
    const QRect _second { 0, 0, 320, 240 };
};

void TestX11::initTestCase()
{
    QVERIFY2(_server.startScreens({ _first.size(), _second.size() }), qPrintable(_server.errorText()));
}

void TestX11::startOnBothScreens(BothScreens &run)
{
    QVERIFY(run.copy.isValid());
    run.saver = run.copy.start({ QStringLiteral("/s") }, _server.environment());
    QVERIFY(_server.useScreen(1));
    run.second = _server.waitForWindow(_second);
    QVERIFY(_server.useScreen(0));
    run.first = _server.waitForWindow(_first);
    QVERIFY2(run.first != XCB_WINDOW_NONE && run.second != XCB_WINDOW_NONE, LumivaneCopy::describe(run.saver));
}

// Each X screen has a root of its own: a window shows on the screen it was
// created on, whatever its geometry says.
void TestX11::saverCoversEveryXScreen()
{
    BothScreens run;
    startOnBothScreens(run);
    if (QTest::currentTestFailed())
        return;
    for (int screen : { 0, 1 }) {
        QVERIFY(_server.useScreen(screen));
        const QRect area = screen == 0 ? _first : _second;
        QCOMPARE(_server.viewableTopLevels().size(), 1);
        QVERIFY2(_server.waitForChange(area), qPrintable(QStringLiteral("screen %1 does not animate").arg(screen)));
        QVERIFY(ScreenCheck::frameTime(_server.grab(area), kLatestFrame) >= 0);
    }
    QVERIFY(_server.useScreen(0));

    endByKey(_server, run.saver);
}

// Another client unmapping a saver window takes it away as destroying it
// does: the saver runs on while one is left and ends with the last.
void TestX11::unmappedWindowsEndSaver()
{
    BothScreens run;
    startOnBothScreens(run);
    if (QTest::currentTestFailed())
        return;
    QProcess *saver = run.saver;

    xcb_unmap_window(_server.connection(), run.second);
    _server.roundTrip();
    // Still running: the first screen goes on animating after the unmap
    // reached the saver, whose next frames prove it handled it.
    QVERIFY(_server.waitForChange(_first));
    QVERIFY(_server.waitForChange(_first));
    QCOMPARE(saver->state(), QProcess::Running);

    xcb_unmap_window(_server.connection(), run.first);
    _server.roundTrip();
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

// A window manager minimising a window says so in WM_STATE before it
// unmaps it: the saver rests meanwhile and goes on when it is shown again.
void TestX11::minimisedWindowRests()
{
    BothScreens run;
    startOnBothScreens(run);
    if (QTest::currentTestFailed())
        return;
    QProcess *saver = run.saver;

    xcb_connection_t *c = _server.connection();
    const xcb_atom_t wmState = _server.atom("WM_STATE");
    const auto setState = [&](std::uint32_t state) {
        const std::uint32_t value[] = { state, XCB_WINDOW_NONE };
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, run.first, wmState, wmState, 32, 2, value);
    };
    const std::uint32_t normalState = 1;
    const std::uint32_t iconicState = 3;
    setState(iconicState);
    xcb_unmap_window(c, run.first);
    _server.roundTrip();
    // The overlay turning on, on the other screen, proves that the saver
    // has handled the unmap that came before the key.
    QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    QVERIFY(_server.useScreen(1));
    QTRY_VERIFY_WITH_TIMEOUT(ScreenCheck::count(_server.grab(_second), _second, 0xffffffu) > 0, XServer::Timeout);
    QVERIFY(_server.useScreen(0));
    setState(normalState);
    xcb_map_window(c, run.first);
    _server.roundTrip();
    // Frames on the first screen again: the saver outlived the unmap.
    QVERIFY2(_server.waitForChange(_first), LumivaneCopy::describe(saver));
    QCOMPARE(saver->state(), QProcess::Running);

    endByKey(_server, saver);
}

// The segments the frames lie in are marked for removal while the server
// still uses them, so that a saver killed at any moment leaves none behind;
// the server takes its frames from them all the same.
void TestX11::sharedSegmentsAreNeverLeftBehind()
{
    BothScreens run;
    startOnBothScreens(run);
    if (QTest::currentTestFailed())
        return;
    QProcess *saver = run.saver;
    QVERIFY(_server.waitForChange(_first));
    const qint64 pid = saver->processId();
    const QVector<bool> segments = segmentsOf(pid);
    QVERIFY2(!segments.isEmpty(), "the frames lie in no shared segment");
    QVERIFY(!segments.contains(false));
    QVERIFY2(!LumivaneCopy::describe(saver).contains("socket"), LumivaneCopy::describe(saver));

    saver->kill();
    QVERIFY(saver->waitForFinished(LumivaneCopy::EndTimeout));
    // The server lets go of them once it notices that the client is gone.
    QVERIFY2(QTest::qWaitFor([pid] { return segmentsOf(pid).isEmpty(); }, LumivaneCopy::EndTimeout),
             qPrintable(QStringLiteral("%1 segments left").arg(segmentsOf(pid).size())));
}

// The screen changes its layout again and again with nobody at the
// pointer: no change counts as a move of the mouse.
void TestX11::layoutChangesEndNothing()
{
    XServer server;
    QVERIFY2(server.startResizable(QSize(1300, 1000), QSize(800, 600)), qPrintable(server.errorText()));
    // Where every layout keeps it.
    QVERIFY(server.xdotool({ QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200") }));
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, server.environment());
    QVERIFY2(server.waitForWindow(QRect(0, 0, 800, 600)) != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));

    for (int change = 0; change < 20; ++change) {
        const QSize size = change % 2 == 0 ? QSize(1024, 768) : QSize(640, 480);
        QVERIFY(server.resizeNested(size));
        const QRect screen(QPoint(0, 0), size);
        QVERIFY2(server.waitForWindow(screen) != XCB_WINDOW_NONE,
                 qPrintable(QStringLiteral("change %1: %2").arg(change).arg(QString::fromLocal8Bit(
                                                                                LumivaneCopy::describe(saver)))));
        QVERIFY(server.waitForChange(screen));
    }
    QCOMPARE(saver->state(), QProcess::Running);

    endByKey(server, saver);
}

// Neither the frame buffer nor the toolkit can put pixels on an 8-bit
// PseudoColor screen: the saver says so in one line, not once per frame,
// and still ends on a key.
void TestX11::eightBitScreenSaidOnce()
{
    XServer server;
    QVERIFY2(server.startScreens({ QSize(320, 240) }, 8), qPrintable(server.errorText()));
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, server.environment());
    QVERIFY2(server.waitForWindow(QRect(0, 0, 320, 240)) != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));
    QByteArray errors;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     errors += saver->readAllStandardError();
                     return errors.contains(kUnusableVisual);
                 },
                 XServer::Timeout),
             errors.constData());
    // Each command key renders and paints a frame at once.
    for (const char *key : { "space", "space", "0", "1", "2" })
        QVERIFY(server.xdotool({ QStringLiteral("key"), QLatin1String(key) }));
    endByKey(server, saver);
    if (QTest::currentTestFailed())
        return;
    errors += saver->readAllStandardError();
    // From the first frame on nothing is said again, by us or by the
    // toolkit, however many frames went by.
    QVERIFY(errors.contains(kUnusableVisual));
    QSet<QByteArray> said;
    for (const QByteArray &line : errors.mid(errors.indexOf(kUnusableVisual)).split('\n')) {
        QVERIFY2(line.isEmpty() || !said.contains(line), line.constData());
        said.insert(line);
    }
}

QTEST_GUILESS_MAIN(TestX11)
#include "tst_e2e_x11.moc"
