// SPDX-License-Identifier: MIT
// Saver mode of the real program on one Xvfb screen: the full-screen window,
// the inputs that end it, the command keys with the statistics overlay, and
// the colours of the settings file.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QRgb kWhite = 0xffffffu;
// No run of a test reaches this frame time at 25 frames a second.
const int kLatestFrame = 5000;

} // namespace

class TestSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputEndsSaver_data();
    void inputEndsSaver();
    void mouseMovesEndSaver();
    void destroyedWindowEndsSaver();
    void anotherProgramTakingFocusEndsSaver();
    void commandKeysAndOverlay();
    void settingsFileColours_data();
    void settingsFileColours();
    void framesAreExact_data();
    void framesAreExact();

private:
    // Starts saver mode and waits until its window, frameless and full
    // screen, covers the screen and animates.
    void startSaver(LumivaneCopy &copy, const QStringList &arguments, QProcess **saver,
                    xcb_window_t *shown = nullptr);
    // The overlay's upper text block and its legend at the bottom.
    QRect overlayBlock() const { return QRect(10, 0, 390, 190); }
    QRect overlayLegend() const { return QRect(10, _screen.height() - 115, 390, 115); }
    int whiteIn(const QRect &area) const;

    XServer _server;
    QRect _screen { 0, 0, 640, 480 };
};

void TestSaver::initTestCase()
{
    QVERIFY2(_server.start(_screen.size()), qPrintable(_server.errorText()));
}

void TestSaver::startSaver(LumivaneCopy &copy, const QStringList &arguments, QProcess **saver, xcb_window_t *shown)
{
    *saver = copy.start(arguments, _server.environment());
    const xcb_window_t window = _server.waitForWindow(_screen);
    if (shown)
        *shown = window;
    QVERIFY2(window != XCB_WINDOW_NONE, "no window at the screen's geometry; saver " + LumivaneCopy::describe(*saver));
    QVERIFY(_server.hasNetWmState(window, "_NET_WM_STATE_FULLSCREEN"));
    // Neither a taskbar nor a pager lists the saver.
    QVERIFY(_server.hasNetWmState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(_server.hasNetWmState(window, "_NET_WM_STATE_SKIP_PAGER"));
    QVERIFY(_server.hasNoDecorations(window));
    QVERIFY2(_server.waitForChange(_screen), "the saver does not animate");
}

int TestSaver::whiteIn(const QRect &area) const
{
    return ScreenCheck::count(_server.grab(_screen), area, kWhite);
}

void TestSaver::inputEndsSaver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("input");

    const QStringList saver { QStringLiteral("/s") };
    const auto key = [](const char *name) { return QStringList { QStringLiteral("key"), QLatin1String(name) }; };
    const auto click = [](const char *button) { return QStringList { QStringLiteral("click"), QLatin1String(button) }; };
    QTest::newRow("/s, letter") << saver << key("a");
    QTest::newRow("/S, Escape") << QStringList { QStringLiteral("/S") } << key("Escape");
    QTest::newRow("/s with more arguments, Return")
        << QStringList { QStringLiteral("/s"), QStringLiteral("extra"), QStringLiteral("12") } << key("Return");
    // The toolkit's geometry options would shrink the first window shown.
    QTest::newRow("/s -geometry 10x10, Escape")
        << QStringList { QStringLiteral("/s"), QStringLiteral("-geometry"), QStringLiteral("10x10") } << key("Escape");
    QTest::newRow("-qwindowgeometry 1x1 /s, Escape")
        << QStringList { QStringLiteral("-qwindowgeometry"), QStringLiteral("1x1+5+5"), QStringLiteral("/s") }
        << key("Escape");
    QTest::newRow("-icon x -geometry 100x100+0+0 /s, Escape")
        << QStringList { QStringLiteral("-icon"), QStringLiteral("x"), QStringLiteral("-geometry"),
                         QStringLiteral("100x100+0+0"), QStringLiteral("/s") }
        << key("Escape");
    QTest::newRow("modifier alone") << saver << key("Shift_L");
    QTest::newRow("function key") << saver << key("F1");
    QTest::newRow("left click") << saver << click("1");
    QTest::newRow("right click") << saver << click("3");
}

void TestSaver::inputEndsSaver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, input);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = nullptr;
    startSaver(copy, arguments, &saver);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(_server.xdotool(input));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
    QVERIFY(!QFile::exists(copy.settingsFile()));
}

// Ten one-pixel moves of the pointer leave the saver running and the 11th
// ends it, however many events each move makes inside the saver.
void TestSaver::mouseMovesEndSaver()
{
    const auto moveTo = [this](int x) {
        return _server.xdotool({ QStringLiteral("mousemove"), QString::number(x), QStringLiteral("100") });
    };
    QVERIFY(moveTo(100));
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = nullptr;
    startSaver(copy, { QStringLiteral("/s") }, &saver);
    if (QTest::currentTestFailed())
        return;

    // The overlay turning on or off after a move proves the move was handled
    // before the next one comes, so that no two moves reach the saver as one.
    bool overlay = false;
    for (int i = 1; i <= 10; ++i) {
        QVERIFY(moveTo(100 + i));
        QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
        overlay = !overlay;
        QTRY_VERIFY_WITH_TIMEOUT((whiteIn(overlayBlock()) > 0) == overlay, XServer::Timeout);
        QVERIFY2(saver->state() == QProcess::Running, qPrintable(QStringLiteral("ended by move %1").arg(i)));
    }
    QVERIFY(moveTo(111));
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

void TestSaver::commandKeysAndOverlay()
{
    // Overlay text is drawn in pure white, which the default palette (black,
    // blue, white) stops one step short of.
    QVERIFY(!ScreenCheck::palette(Qt::black, Qt::blue, Qt::white, _screen.width()).contains(kWhite));

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = nullptr;
    startSaver(copy, { QStringLiteral("/s") }, &saver);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(whiteIn(overlayBlock()), 0);

    const auto key = [this](const char *name) {
        return _server.xdotool({ QStringLiteral("key"), QLatin1String(name) });
    };
    QVERIFY(key("space"));
    QTRY_VERIFY_WITH_TIMEOUT(whiteIn(overlayBlock()) > 0, XServer::Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(whiteIn(overlayLegend()) > 0, XServer::Timeout);

    // The second line names the thread mode; its white pixels change with
    // the keys 0, 1 and 2 and come back with the mode.
    const QRect modeLine(10, 44, 390, 22);
    const auto modeMask = [&] { return ScreenCheck::mask(_server.grab(_screen), modeLine, kWhite); };
    const QBitArray ideal = modeMask();
    QVERIFY(ideal.count(true) > 0);
    QVERIFY(key("0"));
    QTRY_VERIFY_WITH_TIMEOUT(modeMask() != ideal && whiteIn(modeLine) > 0, XServer::Timeout);
    QCOMPARE(saver->state(), QProcess::Running);
    const QBitArray mainThread = modeMask();
    QVERIFY(key("1"));
    QTRY_VERIFY_WITH_TIMEOUT(modeMask() != mainThread && modeMask() != ideal && whiteIn(modeLine) > 0,
                             XServer::Timeout);
    QCOMPARE(saver->state(), QProcess::Running);
    QVERIFY(key("2"));
    QTRY_COMPARE_WITH_TIMEOUT(modeMask(), ideal, XServer::Timeout);

    // T runs the timer as fast as it can, T again at the target rate; the
    // wheel is no button press.
    QVERIFY(key("t"));
    QVERIFY(_server.waitForChange(_screen));
    QVERIFY(key("t"));
    QVERIFY(_server.xdotool({ QStringLiteral("click"), QStringLiteral("4") }));
    QVERIFY(_server.xdotool({ QStringLiteral("click"), QStringLiteral("5") }));
    QVERIFY(_server.waitForChange(_screen));

    QVERIFY(key("space"));
    QTRY_COMPARE_WITH_TIMEOUT(whiteIn(overlayBlock()) + whiteIn(overlayLegend()), 0, XServer::Timeout);
    QCOMPARE(saver->state(), QProcess::Running);
    QVERIFY(_server.waitForChange(_screen));

    QVERIFY(key("x"));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
}

void TestSaver::settingsFileColours_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QColor>("color1");
    QTest::addColumn<QColor>("color2");
    QTest::addColumn<QColor>("color3");
    QTest::addColumn<QStringList>("options"); // after /s

    QTest::newRow("no file") << QByteArray() << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white)
        << QStringList();
    QTest::newRow("hex colours")
        << QByteArray("[General]\nColor1=#102030\nColor2=#ff0000\nColor3=#00ff00\nFps=25\n")
        << QColor(0x10, 0x20, 0x30) << QColor(0xff, 0, 0) << QColor(0, 0xff, 0) << QStringList();
    // Options replace some of the file's values for the run; the file stays.
    QTest::newRow("options over the file")
        << QByteArray("[General]\nColor1=#102030\nColor2=#ff0000\nColor3=#00ff00\nFps=25\n")
        << QColor(0, 0, 0x80) << QColor(0xff, 0, 0) << QColor(0xff, 0xff, 0)
        << QStringList { QStringLiteral("--color1"), QStringLiteral("navy"), QStringLiteral("--color3"),
                         QStringLiteral("ffff00"), QStringLiteral("--rate"), QStringLiteral("50") };
    QTest::newRow("colour names")
        << QByteArray("[General]\nColor1=navy\nColor2=orange\nColor3=yellow\nFps=50\n")
        << QColor(0, 0, 0x80) << QColor(0xff, 0xa5, 0) << QColor(0xff, 0xff, 0) << QStringList();
    // Never read: a named pipe would keep the saver waiting for a writer.
    QTest::newRow("fifo") << QByteArray("fifo") << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white)
        << QStringList();
    QByteArray oversized("[General]\nColor1=#102030\nColor2=#ff0000\nColor3=#00ff00\nFps=25\n");
    oversized += QByteArray(64 * 1024, ';') + '\n';
    QTest::newRow("over 64 KiB") << oversized << QColor(Qt::black) << QColor(Qt::blue) << QColor(Qt::white)
        << QStringList();
    // No settings file: the defaults, as without one, not all black.
    QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << QColor(Qt::black) << QColor(Qt::blue)
                               << QColor(Qt::white) << QStringList();
    QTest::newRow("3 bytes of odd UTF-16") << QByteArray("\xff\xfe" "C") << QColor(Qt::black) << QColor(Qt::blue)
                                           << QColor(Qt::white) << QStringList();
    // What --color1 takes is read from the file too; what names no colour
    // keeps its default.
    QTest::newRow("bare hex, a comment, another section")
        << QByteArray("# mine\n[General]\nColor1=102030\nColor2=16711680\nColor3=00ff00\n[Extra]\nColor2=red\n")
        << QColor(0x10, 0x20, 0x30) << QColor(Qt::blue) << QColor(0, 0xff, 0) << QStringList();
}

void TestSaver::settingsFileColours()
{
    QFETCH(QByteArray, ini);
    QFETCH(QColor, color1);
    QFETCH(QColor, color2);
    QFETCH(QColor, color3);
    QFETCH(QStringList, options);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    const bool fifo = ini == "fifo";
    if (fifo)
        QCOMPARE(mkfifo(QFile::encodeName(copy.settingsFile()).constData(), 0644), 0);
    else if (!ini.isEmpty())
        QVERIFY(copy.writeSettings(ini));
    QProcess *saver = nullptr;
    startSaver(copy, QStringList { QStringLiteral("/s") } + options, &saver);
    if (QTest::currentTestFailed())
        return;

    const QSet<QRgb> expected = ScreenCheck::palette(color1, color2, color3, _screen.width());
    const QImage frame = _server.grab(_screen);
    QCOMPARE(ScreenCheck::outside(frame, expected), 0);
    // A real wave field, not one flat colour.
    QSet<QRgb> seen;
    for (int x = 0; x < frame.width(); ++x)
        seen.insert(frame.pixel(x, frame.height() / 2));
    QVERIFY2(seen.size() > 20, qPrintable(QString::number(seen.size())));
    // None of the default colours that this palette lacks shows up.
    const QSet<QRgb> defaults = ScreenCheck::palette(Qt::black, Qt::blue, Qt::white, _screen.width());
    QCOMPARE(ScreenCheck::inside(frame, defaults - expected), 0);

    QVERIFY(_server.xdotool({ QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
    if (fifo)
        QVERIFY(QFileInfo(copy.settingsFile()).exists() && !QFileInfo(copy.settingsFile()).isFile());
    else
        QCOMPARE(copy.settingsText(), ini);
}

// Another program destroys the saver's only window: the process ends
// instead of running on with nothing to show.
void TestSaver::destroyedWindowEndsSaver()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    startSaver(copy, { QStringLiteral("/s") }, &saver, &window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(_server.xdotool({ QStringLiteral("windowclose"), QString::number(window) }));
    QVERIFY2(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
}

// A window of another program comes up and takes the keyboard: the saver
// ends, as on input, instead of hiding it behind a saver no key reaches.
void TestSaver::anotherProgramTakingFocusEndsSaver()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    startSaver(copy, { QStringLiteral("/s") }, &saver, &window);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(_server.inputFocus(), window, XServer::Timeout);

    const xcb_window_t other = _server.createWindow(QRect(100, 100, 200, 150));
    _server.setInputFocus(other);
    QVERIFY2(LumivaneCopy::waitForExit(saver, 6000), LumivaneCopy::describe(saver));
    QCOMPARE(saver->exitCode(), 0);
    xcb_destroy_window(_server.connection(), other);
    _server.roundTrip();
}

void TestSaver::framesAreExact_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<QSize>("size");

    const QStringList noSharedMemory { QStringLiteral("-extension"), QStringLiteral("MIT-SHM") };
    const QSize small = _screen.size();
    QTest::newRow("mode 2") << QString() << QStringList() << small;
    QTest::newRow("mode 1") << QStringLiteral("1") << QStringList() << small;
    QTest::newRow("mode 0") << QStringLiteral("0") << QStringList() << small;
    // The X server cannot read the frames from shared memory: they go
    // through its socket in strips, assembled off screen and shown whole,
    // and the saver says so once.
    QTest::newRow("mode 2, no shared memory") << QString() << noSharedMemory << small;
    QTest::newRow("mode 0, no shared memory") << QStringLiteral("0") << noSharedMemory << small;
    // A frame larger than the longest request the server takes (16 MB).
    QTest::newRow("mode 2, no shared memory, 3840x2160") << QString() << noSharedMemory << QSize(3840, 2160);
}

void TestSaver::framesAreExact()
{
    QFETCH(QString, key);
    QFETCH(QStringList, serverArguments);
    QFETCH(QSize, size);

    const bool sharedMemory = !serverArguments.contains(QStringLiteral("MIT-SHM"));
    const QRect screen(QPoint(0, 0), size);
    XServer ownServer;
    XServer *server = &_server;
    if (!serverArguments.isEmpty() || screen != _screen) {
        QVERIFY2(ownServer.start(size, serverArguments), qPrintable(ownServer.errorText()));
        server = &ownServer;
    }
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *saver = copy.start({ QStringLiteral("/s") }, server->environment());
    const xcb_window_t window = server->waitForWindow(screen);
    QVERIFY2(window != XCB_WINDOW_NONE, LumivaneCopy::describe(saver));
    QVERIFY(server->waitForChange(screen));
    // Nothing draws with OpenGL: a GL driver loaded at start-up (Mesa's
    // software one pulls in a compiler library) only delays the first frame.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(saver->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("_dri.so") && !mapped.contains("libGLX_mesa"), "an OpenGL driver is loaded");
    if (!key.isEmpty()) {
        // Shown is not yet focused: a key sent before can get lost.
        QTRY_COMPARE_WITH_TIMEOUT(server->inputFocus(), window, XServer::Timeout);
        QVERIFY(server->xdotool({ QStringLiteral("key"), key }));
    }
    // Every frame on the screen is one the reference renders, pixel for
    // pixel, and they follow one another.
    int previous = -1;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(server->waitForChange(screen));
        const int time = ScreenCheck::frameTime(server->grab(screen), kLatestFrame);
        QVERIFY2(time > previous, qPrintable(QStringLiteral("frame time %1 after %2").arg(time).arg(previous)));
        previous = time;
    }
    QVERIFY(server->xdotool({ QStringLiteral("key"), QStringLiteral("x") }));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
    const QList<QByteArray> said = saver->readAllStandardError().split('\n');
    const auto aboutSharedMemory = std::count_if(said.cbegin(), said.cend(),
                                                 [](const QByteArray &line) { return line.contains("shared"); });
    QCOMPARE(int(aboutSharedMemory), sharedMemory ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestSaver)
#include "tst_e2e_saver.moc"
