// SPDX-License-Identifier: MIT
// Preview mode of the real program inside a foreign host window on an Xvfb:
// embedding at the host's size, animation, a host resize that the preview
// does not follow, the end of the preview with its host, handles that
// name no window, and the xscreensaver launcher's options over the
// settings file.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QtTest>

#include <memory>

namespace {

const QRect kHostGeometry(20, 30, 152, 112);
// No run of a test reaches this frame time at 25 frames a second.
const int kLatestFrame = 5000;

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewLivesInHost_data();
    void previewLivesInHost();
    void handleOfNoWindow_data();
    void handleOfNoWindow();
    void hostThatCannotHoldAChild();
    void hugeHost();
    void launcherOptions_data();
    void launcherOptions();

private:
    // Starts the host window helper; its window id, or 0 on failure.
    xcb_window_t startHost(QProcess &host, const QRect &geometry = kHostGeometry,
                           const QStringList &extra = QStringList());
    bool embedded(xcb_window_t host, const QSize &size) const;

    XServer _server;
};

void TestPreview::initTestCase()
{
    QVERIFY2(_server.start(QSize(640, 480)), qPrintable(_server.errorText()));
}

xcb_window_t TestPreview::startHost(QProcess &host, const QRect &geometry, const QStringList &extra)
{
    host.setProcessEnvironment(_server.environment());
    host.start(QStringLiteral(LUMIVANE_E2E_HOSTWINDOW),
               QStringList { QString::number(geometry.width()), QString::number(geometry.height()),
                             QString::number(geometry.x()), QString::number(geometry.y()) }
                   + extra);
    if (!QTest::qWaitFor([&] { return host.canReadLine(); }, XServer::Timeout))
        return XCB_WINDOW_NONE;
    return xcb_window_t(host.readLine().trimmed().toUInt());
}

bool TestPreview::embedded(xcb_window_t host, const QSize &size) const
{
    const QVector<xcb_window_t> children = _server.children(host);
    return children.size() == 1 && _server.isViewable(children.first())
        && _server.geometry(children.first()) == QRect(QPoint(0, 0), size);
}

void TestPreview::previewLivesInHost_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("killHost");

    QTest::newRow("/p, host window destroyed") << QStringLiteral("/p") << QStringList() << false;
    QTest::newRow("/P, host process killed") << QStringLiteral("/P") << QStringList() << true;
    QTest::newRow("/p with a second number") << QStringLiteral("/p") << QStringList { QStringLiteral("456") }
                                             << false;
}

void TestPreview::previewLivesInHost()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, extra);
    QFETCH(bool, killHost);

    QProcess host;
    const xcb_window_t hostWindow = startHost(host);
    QVERIFY(hostWindow != XCB_WINDOW_NONE);
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *preview = copy.start(QStringList { mode, QString::number(hostWindow) } + extra,
                                   _server.environment());

    QTRY_VERIFY2_WITH_TIMEOUT(embedded(hostWindow, kHostGeometry.size()), LumivaneCopy::describe(preview),
                              XServer::Timeout);
    // No window of the preview shows outside its host.
    QCOMPARE(_server.viewableTopLevels(), QVector<xcb_window_t> { hostWindow });
    // The first change may be the first frame over the host's grey.
    QVERIFY(_server.waitForChange(kHostGeometry));
    QVERIFY(_server.waitForChange(kHostGeometry));
    // What the host shows is a frame of the reference, pixel for pixel.
    QVERIFY(ScreenCheck::frameTime(_server.grab(kHostGeometry), kLatestFrame) >= 0);

    host.write("resize 300 200\n");
    QTRY_VERIFY_WITH_TIMEOUT(host.canReadLine(), XServer::Timeout);
    QCOMPARE(_server.geometry(hostWindow).size(), QSize(300, 200));
    // Two frames drawn after the resize: the preview's event loop has run
    // since the host changed, and it keeps animating at its own size.
    QVERIFY(_server.waitForChange(kHostGeometry));
    QVERIFY(_server.waitForChange(kHostGeometry));
    QVERIFY(embedded(hostWindow, kHostGeometry.size()));

    if (killHost) {
        host.kill();
    } else {
        host.write("destroy\n");
        QVERIFY(LumivaneCopy::waitForExit(&host, XServer::Timeout));
    }
    QVERIFY2(LumivaneCopy::waitForExit(preview, LumivaneCopy::EndTimeout), LumivaneCopy::describe(preview));
    QCOMPARE(preview->exitCode(), 0);
    host.waitForFinished(XServer::Timeout);
}

void TestPreview::handleOfNoWindow_data()
{
    QTest::addColumn<QStringList>("arguments");

    // "destroyed" and "pixmap" stand for ids made by the test.
    const auto preview = [](const char *handle) { return QStringList { QStringLiteral("/p"), QLatin1String(handle) }; };
    QTest::newRow("letters") << preview("abc");
    QTest::newRow("beyond 32 bits") << preview("99999999999");
    QTest::newRow("missing") << QStringList { QStringLiteral("/p") };
    QTest::newRow("zero") << preview("0");
    QTest::newRow("negative") << preview("-5");
    QTest::newRow("destroyed window") << preview("destroyed");
    QTest::newRow("pixmap") << preview("pixmap");
}

void TestPreview::handleOfNoWindow()
{
    QFETCH(QStringList, arguments);

    xcb_connection_t *c = _server.connection();
    const xcb_window_t gone = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, gone, _server.root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(c, gone);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, _server.root(), 152, 112);
    _server.roundTrip();
    arguments.replaceInStrings(QStringLiteral("destroyed"), QString::number(gone));
    arguments.replaceInStrings(QStringLiteral("pixmap"), QString::number(pixmap));

    _server.watchMaps();
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *preview = copy.start(arguments, _server.environment());
    const bool ended = LumivaneCopy::waitForExit(preview, LumivaneCopy::EndTimeout);
    xcb_free_pixmap(c, pixmap);
    const QVector<xcb_window_t> mapped = _server.mappedSinceWatch();
    QVERIFY2(ended, LumivaneCopy::describe(preview));
    QCOMPARE(preview->exitCode(), 2);
    QVERIFY(!preview->readAllStandardError().isEmpty());
    QCOMPARE(mapped, QVector<xcb_window_t>());
}

// An InputOnly window cannot have children: the preview ends with the
// status of a bad handle and never shows a window anywhere.
void TestPreview::hostThatCannotHoldAChild()
{
    QProcess host;
    const xcb_window_t hostWindow = startHost(host, kHostGeometry, { QStringLiteral("input-only") });
    QVERIFY(hostWindow != XCB_WINDOW_NONE);
    _server.watchMaps();
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *preview = copy.start({ QStringLiteral("/p"), QString::number(hostWindow) }, _server.environment());
    const bool ended = LumivaneCopy::waitForExit(preview, LumivaneCopy::EndTimeout);
    const QVector<xcb_window_t> mapped = _server.mappedSinceWatch();
    QVERIFY2(ended, LumivaneCopy::describe(preview));
    QCOMPARE(preview->exitCode(), 2);
    QVERIFY(preview->readAllStandardError().contains("cannot be placed"));
    QCOMPARE(mapped, QVector<xcb_window_t>());
    QVERIFY(_server.children(hostWindow).isEmpty());
    host.closeWriteChannel();
    host.waitForFinished(XServer::Timeout);
}

// A host far larger than the screen gets a preview of the screen's size.
void TestPreview::hugeHost()
{
    QProcess host;
    const xcb_window_t hostWindow = startHost(host, QRect(0, 0, 30000, 30000));
    QVERIFY(hostWindow != XCB_WINDOW_NONE);
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *preview = copy.start({ QStringLiteral("/p"), QString::number(hostWindow) }, _server.environment());
    QTRY_VERIFY2_WITH_TIMEOUT(embedded(hostWindow, _server.rootSize()), LumivaneCopy::describe(preview),
                              XServer::Timeout);
    QVERIFY(_server.waitForChange(QRect(QPoint(0, 0), _server.rootSize())));
    // Another program resizes the preview's own window: it goes back.
    const xcb_window_t child = _server.children(hostWindow).value(0);
    QVERIFY(_server.xdotool({ QStringLiteral("windowsize"), QString::number(child), QStringLiteral("20000"),
                              QStringLiteral("20000") }));
    QTRY_VERIFY2_WITH_TIMEOUT(embedded(hostWindow, _server.rootSize()), LumivaneCopy::describe(preview),
                              XServer::Timeout);
    QVERIFY(_server.waitForChange(QRect(QPoint(0, 0), _server.rootSize())));
    host.write("destroy\n");
    QVERIFY(LumivaneCopy::waitForExit(&host, XServer::Timeout));
    QVERIFY2(LumivaneCopy::waitForExit(preview, LumivaneCopy::EndTimeout), LumivaneCopy::describe(preview));
    QCOMPARE(preview->exitCode(), 0);
}

void TestPreview::launcherOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("byEnvironment"); // the host given as xscreensaver gives it
    QTest::addColumn<QColor>("color1");
    QTest::addColumn<QColor>("color2");
    QTest::addColumn<QColor>("color3");
    QTest::addColumn<bool>("problems");

    const QColor red(0xff0000);
    // The settings file beside the saver says green, blue, white.
    QTest::newRow("all red at 30 frames a second")
        << QStringList { QStringLiteral("--color1"), QStringLiteral("#ff0000"), QStringLiteral("--color2"),
                         QStringLiteral("#ff0000"), QStringLiteral("--color3"), QStringLiteral("#ff0000"),
                         QStringLiteral("--rate"), QStringLiteral("30") }
        << false << red << red << red << false;
    QTest::newRow("xscreensaver's window, other spellings")
        << QStringList { QStringLiteral("--root"), QStringLiteral("-color1"), QStringLiteral("ff0000"),
                         QStringLiteral("-color2=red"), QStringLiteral("--color3"), QStringLiteral("#f00") }
        << true << red << red << red << false;
    QTest::newRow("bad values keep the file's")
        << QStringList { QStringLiteral("--color1"), QStringLiteral("red"), QStringLiteral("--color2"),
                         QStringLiteral("nocolour"), QStringLiteral("--rate"), QStringLiteral("5"),
                         QStringLiteral("--speed") }
        << false << red << QColor(0x0000ff) << QColor(0xffffff) << true;
}

// The launcher in a temporary copy of the saver's folder starts that copy
// with the options; they replace the file's values, and the file stays.
void TestPreview::launcherOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, byEnvironment);
    QFETCH(QColor, color1);
    QFETCH(QColor, color2);
    QFETCH(QColor, color3);
    QFETCH(bool, problems);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    const QByteArray settings = "[General]\nColor1=#00ff00\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n";
    QVERIFY(copy.writeSettings(settings));
    QFile original(QStringLiteral(LUMIVANE_E2E_LAUNCHER));
    QVERIFY2(original.open(QIODevice::ReadOnly), qPrintable(original.fileName()));
    QByteArray script = original.readAll();
    const QByteArray builtSaver = QByteArrayLiteral(LUMIVANE_E2E_PROGRAM);
    QVERIFY2(script.contains(builtSaver), "the launcher does not name the built saver");
    script.replace(builtSaver, QFile::encodeName(copy.program()));
    QFile launcher(QFileInfo(copy.program()).absolutePath() + QStringLiteral("/lumivane"));
    QVERIFY(launcher.open(QIODevice::WriteOnly) && launcher.write(script) == script.size());
    launcher.close();
    QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess host;
    const xcb_window_t hostWindow = startHost(host);
    QVERIFY(hostWindow != XCB_WINDOW_NONE);
    QProcessEnvironment environment = _server.environment();
    if (byEnvironment)
        environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QStringLiteral("0x%1").arg(hostWindow, 0, 16));
    else
        arguments = QStringList { QStringLiteral("--window-id"), QString::number(hostWindow) } + arguments;
    QProcess preview;
    preview.setProcessEnvironment(environment);
    preview.start(launcher.fileName(), arguments);
    QVERIFY2(preview.waitForStarted(XServer::Timeout), qPrintable(preview.errorString()));

    QTRY_VERIFY2_WITH_TIMEOUT(embedded(hostWindow, kHostGeometry.size()), LumivaneCopy::describe(&preview),
                              XServer::Timeout);
    const QSet<QRgb> palette = ScreenCheck::palette(color1, color2, color3, kHostGeometry.width());
    // Until the first frame the host's own background shows.
    const auto shows = [&](QString *why) {
        const QImage frame = _server.grab(kHostGeometry);
        const int foreign = ScreenCheck::outside(frame, palette);
        QSet<QRgb> colours;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                colours.insert(frame.pixel(x, y) | 0xff000000u);
        *why = QStringLiteral("%1 pixels outside the palette, %2 colours").arg(foreign).arg(colours.size());
        // One colour only when all three are one; else the gradient shows.
        return foreign == 0 && (palette.size() == 1 || colours.size() >= 16);
    };
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(shows(&why), qPrintable(why + QLatin1Char('\n') + QString::fromLocal8Bit(LumivaneCopy::describe(&preview))),
                              XServer::Timeout);
    // Still so once the wave field has moved on (a one-colour field never
    // changes).
    if (palette.size() > 1) {
        QVERIFY(_server.waitForChange(kHostGeometry));
        QVERIFY2(shows(&why), qPrintable(why));
    }

    host.write("destroy\n");
    QVERIFY(LumivaneCopy::waitForExit(&host, XServer::Timeout));
    QVERIFY2(LumivaneCopy::waitForExit(&preview, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&preview));
    QCOMPARE(preview.exitCode(), 0);
    // Our own lines only: the toolkit may report the host's end in a race.
    const QByteArray errors = preview.readAllStandardError();
    const bool said = errors.startsWith("Lumivane: ") || errors.startsWith("lumivane: ")
        || errors.contains("\nLumivane: ") || errors.contains("\nlumivane: ");
    QVERIFY2(said == problems, errors.constData());
    QCOMPARE(copy.settingsText(), settings);
}

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_e2e_preview.moc"
