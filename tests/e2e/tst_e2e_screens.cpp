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
const int kEndTimeout = 10000;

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

private:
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
    QVERIFY(LumivaneCopy::waitForExit(saver, kEndTimeout));
    QCOMPARE(saver->exitCode(), 0);
    QCOMPARE(_server.viewableTopLevels().size(), 0);
}

// Another program destroys the saver's windows one by one: the saver runs
// on while one is left and ends with the last.
void TestScreens::saverEndsWithItsLastWindow()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    const xcb_window_t first = _server.waitForWindow(_first);
    const xcb_window_t second = _server.waitForWindow(_second);
    QVERIFY2(first != XCB_WINDOW_NONE && second != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));

    QVERIFY(_server.xdotool({ QStringLiteral("windowclose"), QString::number(second) }));
    QTest::qWait(1000);
    QCOMPARE(saver->state(), QProcess::Running);
    QVERIFY(_server.waitForChange(_first));

    QVERIFY(_server.xdotool({ QStringLiteral("windowclose"), QString::number(first) }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, kEndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_e2e_screens.moc"
