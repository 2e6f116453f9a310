// SPDX-License-Identifier: MIT
// Saver mode on two screens (an Xephyr with two Xinerama screens inside an
// Xvfb): one full-screen window per screen, command keys reaching only the
// window of the last screen, and one input ending the saver on both.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QtTest>

namespace {

const QRgb kWhite = 0xffffffu;
// How long the saver lets the activation move between its own windows.
const int kActivationGrace = 300; // ms

// No run of a test reaches this frame time at 25 frames a second.
const int kLatestFrame = 5000;

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saverOnEveryScreen_data();
    void saverOnEveryScreen();
    void saverEndsWithItsLastWindow();
    void focusMovingBetweenSaverWindowsEndsNothing();
    void saverFollowsTheScreensSize();
    void dialogFitsTheScreenItMovesTo();

private:
    // Starts saver mode and waits for its window on each screen.
    void startOnBothScreens(LumivaneCopy &copy, QProcess **saver, xcb_window_t *first, xcb_window_t *second);

    XServer _server;
    // Of different sizes, so that a window on the wrong screen shows.
    const QRect _first { 0, 0, 400, 300 };
    const QRect _second { 400, 0, 320, 240 };
};

void TestScreens::initTestCase()
{
    QVERIFY2(_server.startNested(QSize(800, 600), { _first.size(), _second.size() }),
             qPrintable(_server.errorText()));
}

void TestScreens::saverOnEveryScreen_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::newRow("key") << QStringList { QStringLiteral("key"), QStringLiteral("a") };
    QTest::newRow("click") << QStringList { QStringLiteral("click"), QStringLiteral("1") };
}

void TestScreens::saverOnEveryScreen()
{
    QFETCH(QStringList, input);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    for (const QRect &screen : { _first, _second }) {
        const xcb_window_t window = _server.waitForWindow(screen);
        QVERIFY2(window != XCB_WINDOW_NONE, "no saver window at a screen's geometry; saver "
                                                + LumivaneCopy::describe(saver));
        QVERIFY(_server.hasNetWmState(window, "_NET_WM_STATE_FULLSCREEN"));
        QVERIFY(_server.hasNoDecorations(window));
        QVERIFY(_server.waitForChange(screen));
        // Each screen shows a frame of the reference at its own size.
        QVERIFY(ScreenCheck::frameTime(_server.grab(screen), kLatestFrame) >= 0);
    }

    // The filter of the last screen's window sees every key first and keeps
    // the command for its own window.
    const auto whiteOn = [this](const QRect &screen) {
        return ScreenCheck::count(_server.grab(screen), QRect(QPoint(0, 0), screen.size()), kWhite);
    };
    QCOMPARE(whiteOn(_second), 0);
    QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    QTRY_VERIFY_WITH_TIMEOUT(whiteOn(_second) > 0, XServer::Timeout);
    QVERIFY(_server.waitForChange(_first));
    QCOMPARE(whiteOn(_first), 0);

    QVERIFY(_server.xdotool(input));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
    QCOMPARE(_server.viewableTopLevels().size(), 0);
}

void TestScreens::startOnBothScreens(LumivaneCopy &copy, QProcess **saver, xcb_window_t *first,
                                     xcb_window_t *second)
{
    QVERIFY(copy.isValid());
    *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    *first = _server.waitForWindow(_first);
    *second = _server.waitForWindow(_second);
    QVERIFY2(*first != XCB_WINDOW_NONE && *second != XCB_WINDOW_NONE, LumivaneCopy::describe(*saver));
}

// Another program destroys the saver's windows one by one: the saver runs
// on while one is left and ends with the last.
void TestScreens::saverEndsWithItsLastWindow()
{
    LumivaneCopy copy;
    xcb_window_t first = XCB_WINDOW_NONE;
    xcb_window_t second = XCB_WINDOW_NONE;
    QProcess *saver = nullptr;
    startOnBothScreens(copy, &saver, &first, &second);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(_server.xdotool({ QStringLiteral("windowclose"), QString::number(second) }));
    // The close has taken effect once the window is gone from the screen.
    QVERIFY(QTest::qWaitFor([&] { return !_server.isViewable(second); }, XServer::Timeout));
    QCOMPARE(saver->state(), QProcess::Running);
    QVERIFY(_server.waitForChange(_first));

    QVERIFY(_server.xdotool({ QStringLiteral("windowclose"), QString::number(first) }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

// The keyboard's focus goes from one saver window to the other, as a
// window system may move it: the saver runs on. Another program's window
// taking it ends the saver.
void TestScreens::focusMovingBetweenSaverWindowsEndsNothing()
{
    LumivaneCopy copy;
    xcb_window_t first = XCB_WINDOW_NONE;
    xcb_window_t second = XCB_WINDOW_NONE;
    QProcess *saver = nullptr;
    startOnBothScreens(copy, &saver, &first, &second);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(_server.inputFocus() == first || _server.inputFocus() == second, XServer::Timeout);

    for (const xcb_window_t window : { first, second, first }) {
        _server.setInputFocus(window);
        // Frames go on for longer than the saver's grace for a change of
        // activation, on both screens.
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 3 * kActivationGrace) {
            QVERIFY(_server.waitForChange(_first));
            QVERIFY(_server.waitForChange(_second));
        }
        QCOMPARE(saver->state(), QProcess::Running);
    }

    const xcb_window_t other = _server.createWindow(QRect(10, 10, 100, 100));
    _server.setInputFocus(other);
    QVERIFY2(LumivaneCopy::waitForExit(saver, 6000), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
    xcb_destroy_window(_server.connection(), other);
    _server.roundTrip();
}

// The screen changes its size while the saver runs, as with a new
// resolution: the saver's window follows, and still ends on a key.
void TestScreens::saverFollowsTheScreensSize()
{
    XServer server;
    QVERIFY2(server.startResizable(QSize(1300, 1000), QSize(800, 600)), qPrintable(server.errorText()));
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, server.environment());
    QVERIFY2(server.waitForWindow(QRect(0, 0, 800, 600)) != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));

    for (const QSize &size : { QSize(1200, 900), QSize(640, 480) }) {
        QVERIFY(server.resizeNested(size));
        QTRY_COMPARE_WITH_TIMEOUT(server.rootSize(), size, XServer::Timeout);
        const QRect screen(QPoint(0, 0), size);
        QVERIFY2(server.waitForWindow(screen, 4000) != XCB_WINDOW_NONE,
                 qPrintable(QStringLiteral("no saver window of %1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(server.viewableTopLevels().size(), 1);
        QVERIFY(server.waitForChange(screen));
    }

    QVERIFY(server.xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

// The settings dialog fits the screen it opens on, and fits itself again
// when moved to a smaller screen.
void TestScreens::dialogFitsTheScreenItMovesTo()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *dialog = copy.start({}, _server.environment());
    xcb_window_t window = XCB_WINDOW_NONE;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     for (const xcb_window_t shown : _server.viewableTopLevels()) {
                         if (_server.geometry(shown).width() > 100)
                             window = shown;
                     }
                     return window != XCB_WINDOW_NONE;
                 },
                 XServer::Timeout),
             LumivaneCopy::describe(dialog));
    QVERIFY(_first.contains(_server.geometry(window)));

    const QPoint onSecond = _second.topLeft() + QPoint(4, 4);
    QVERIFY(_server.xdotool({ QStringLiteral("windowmove"), QString::number(window), QString::number(onSecond.x()),
                              QString::number(onSecond.y()) }));
    QTRY_VERIFY2_WITH_TIMEOUT(_second.contains(_server.geometry(window).translated(-4, -4)),
                              qPrintable(QStringLiteral("%1x%2 on a %3x%4 screen")
                                             .arg(_server.geometry(window).width())
                                             .arg(_server.geometry(window).height())
                                             .arg(_second.width())
                                             .arg(_second.height())),
                              XServer::Timeout);
    dialog->kill();
    LumivaneCopy::waitForExit(dialog, XServer::Timeout);
}

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_e2e_screens.moc"
