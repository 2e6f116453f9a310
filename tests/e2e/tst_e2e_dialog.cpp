// SPDX-License-Identifier: MIT
// Settings mode of the real program on an Xvfb: the switches that open the
// dialog, "/c:<window>" making that window its owner, OK writing the settings file beside the program (and the saver
// then using it), Cancel and Escape writing nothing.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QSettings>
#include <QtTest>

#include <cstdlib>

namespace {

const int kEndTimeout = 10000;
const QByteArray kStoredSettings("[General]\nColor1=#102030\nColor2=red\nColor3=#00ff00\nFps=25\n");

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesOpenDialog_data();
    void switchesOpenDialog();
    void ownedByTheWindowOfC();
    void okWritesSettings();
    void cancelWritesNothing_data();
    void cancelWritesNothing();

private:
    // Starts the copy and waits for its dialog: a top-level window smaller
    // than the screen with its two buttons drawn. The buttons' centres go
    // to ok and cancel.
    xcb_window_t openDialog(LumivaneCopy &copy, const QStringList &arguments, QProcess **dialog,
                            QPoint *ok, QPoint *cancel);
    // The OK and Cancel buttons in the dialog's bottom strip, found by their
    // frames: the lowest row there with exactly two long runs of pixels
    // that are not the dialog's background. Qt's generic X11 theme puts OK
    // on the left.
    bool findButtons(const QRect &dialog, QPoint *ok, QPoint *cancel) const;
    bool key(const char *name) const;
    bool click(const QPoint &point) const;
    // Takes the frame-rate slider to its maximum with the keyboard.
    void slideToMaximum(xcb_window_t dialog);

    XServer _server;
    const QRect _screen { 0, 0, 800, 600 };
};

void TestDialog::initTestCase()
{
    QVERIFY2(_server.start(_screen.size()), qPrintable(_server.errorText()));
}

bool TestDialog::findButtons(const QRect &dialog, QPoint *ok, QPoint *cancel) const
{
    const QImage image = _server.grab(dialog);
    if (image.isNull())
        return false;
    const QRgb background = image.pixel(image.width() - 3, image.height() - 3);
    const int minimumRun = 40;
    for (int y = image.height() - 1; y >= image.height() - 60 && y > 10; --y) {
        QVector<QPair<int, int>> runs;
        int start = -1;
        for (int x = 0; x <= image.width(); ++x) {
            const bool marked = x < image.width() && image.pixel(x, y) != background;
            if (marked && start < 0)
                start = x;
            if (!marked && start >= 0) {
                if (x - start >= minimumRun)
                    runs.append({ start, x });
                start = -1;
            }
        }
        if (runs.size() == 2) {
            // y is the buttons' lower frame; their middle lies above it.
            *ok = dialog.topLeft() + QPoint((runs[0].first + runs[0].second) / 2, y - 10);
            *cancel = dialog.topLeft() + QPoint((runs[1].first + runs[1].second) / 2, y - 10);
            return true;
        }
        if (!runs.isEmpty())
            return false;
    }
    return false;
}

xcb_window_t TestDialog::openDialog(LumivaneCopy &copy, const QStringList &arguments, QProcess **dialog,
                                    QPoint *ok, QPoint *cancel)
{
    *dialog = copy.start(arguments, _server.environment());
    xcb_window_t found = XCB_WINDOW_NONE;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (xcb_window_t window : _server.viewableTopLevels()) {
                const QRect geometry = _server.geometry(window);
                if (geometry.width() > 100 && geometry.height() > 100 && _screen.contains(geometry)
                    && geometry != _screen && findButtons(geometry, ok, cancel)) {
                    found = window;
                }
            }
            return found != XCB_WINDOW_NONE;
        },
        XServer::Timeout);
    if (shown && _server.hasNetWmState(found, "_NET_WM_STATE_FULLSCREEN"))
        return XCB_WINDOW_NONE;
    return shown ? found : xcb_window_t(XCB_WINDOW_NONE);
}

bool TestDialog::key(const char *name) const
{
    return _server.xdotool({ QStringLiteral("key"), QLatin1String(name) });
}

bool TestDialog::click(const QPoint &point) const
{
    return _server.xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                             QStringLiteral("click"), QStringLiteral("1") });
}

void TestDialog::slideToMaximum(xcb_window_t dialog)
{
    // The X input focus activates the dialog. Where its keyboard focus then
    // starts is Qt's business, so End is pressed on every stop of one round
    // through the six widgets of the focus chain; only the slider takes it.
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog) }));
    QStringList keys { QStringLiteral("key") };
    for (int i = 0; i < 6; ++i)
        keys << QStringLiteral("Tab") << QStringLiteral("End");
    QVERIFY(_server.xdotool(keys));
}

void TestDialog::switchesOpenDialog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no argument") << QStringList();
    QTest::newRow("/c") << QStringList { QStringLiteral("/c") };
    QTest::newRow("/s:0") << QStringList { QStringLiteral("/s:0") };
    QTest::newRow("/p:655") << QStringList { QStringLiteral("/p:655") };
}

void TestDialog::switchesOpenDialog()
{
    QFETCH(QStringList, arguments);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *dialog = nullptr;
    QPoint ok;
    QPoint cancel;
    const xcb_window_t window = openDialog(copy, arguments, &dialog, &ok, &cancel);
    QVERIFY2(window != XCB_WINDOW_NONE, "no dialog; program " + LumivaneCopy::describe(dialog));
    QCOMPARE(_server.viewableTopLevels().size(), 1);
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(dialog, kEndTimeout), LumivaneCopy::describe(dialog));
    QCOMPARE(dialog->exitCode(), 0);
    QVERIFY(!QFile::exists(copy.settingsFile()));
}

void TestDialog::ownedByTheWindowOfC()
{
    // A foreign window too low to be taken for the dialog.
    const QRect hostGeometry(20, 30, 300, 90);
    QProcess host;
    host.setProcessEnvironment(_server.environment());
    host.start(QStringLiteral(LUMIVANE_E2E_HOSTWINDOW),
               { QString::number(hostGeometry.width()), QString::number(hostGeometry.height()),
                 QString::number(hostGeometry.x()), QString::number(hostGeometry.y()) });
    QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, XServer::Timeout));
    const xcb_window_t hostWindow = xcb_window_t(host.readLine().trimmed().toUInt());
    QVERIFY(hostWindow != XCB_WINDOW_NONE);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *dialog = nullptr;
    QPoint ok;
    QPoint cancel;
    const xcb_window_t window =
        openDialog(copy, { QStringLiteral("/c:%1").arg(hostWindow) }, &dialog, &ok, &cancel);
    QVERIFY2(window != XCB_WINDOW_NONE, "no dialog; program " + LumivaneCopy::describe(dialog));
    // X's word for the owner; the window manager keeps the dialog above it.
    xcb_connection_t *c = _server.connection();
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const xcb_window_t owner = reply && xcb_get_property_value_length(reply) == 4
                ? *static_cast<const xcb_window_t *>(xcb_get_property_value(reply))
                : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            return owner;
        }(),
        hostWindow, XServer::Timeout);
    QVERIFY2(_server.geometry(window).intersects(hostGeometry), "the dialog does not open over its owner");
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(dialog, kEndTimeout), LumivaneCopy::describe(dialog));
    QCOMPARE(dialog->exitCode(), 0);
    host.closeWriteChannel();
    QVERIFY(host.waitForFinished(XServer::Timeout));
}

void TestDialog::okWritesSettings()
{
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QVERIFY(copy.writeSettings(kStoredSettings));
    QProcess *dialog = nullptr;
    QPoint ok;
    QPoint cancel;
    const xcb_window_t window = openDialog(copy, {}, &dialog, &ok, &cancel);
    QVERIFY2(window != XCB_WINDOW_NONE, "no dialog; program " + LumivaneCopy::describe(dialog));
    slideToMaximum(window);
    QVERIFY(click(ok));
    QVERIFY2(LumivaneCopy::waitForExit(dialog, kEndTimeout), LumivaneCopy::describe(dialog));
    QCOMPARE(dialog->exitCode(), 0);

    // The colours as read, in the "#rrggbb" form, and the slider's rate.
    QSettings stored(copy.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Color1")).toString(), QStringLiteral("#102030"));
    QCOMPARE(stored.value(QStringLiteral("Color2")).toString(), QStringLiteral("#ff0000"));
    QCOMPARE(stored.value(QStringLiteral("Color3")).toString(), QStringLiteral("#00ff00"));
    QCOMPARE(stored.value(QStringLiteral("Fps")).toInt(), 100);

    // The saver started from the same copy paints with these colours.
    QProcess *saver = copy.start({ QStringLiteral("/s") }, _server.environment());
    QVERIFY2(_server.waitForWindow(_screen) != XCB_WINDOW_NONE, "no saver; " + LumivaneCopy::describe(saver));
    QVERIFY(_server.waitForChange(_screen));
    const QSet<QRgb> palette = ScreenCheck::palette(QColor(0x10, 0x20, 0x30), QColor(0xff, 0, 0),
                                                    QColor(0, 0xff, 0), _screen.width());
    QCOMPARE(ScreenCheck::outside(_server.grab(_screen), palette), 0);
    QVERIFY(key("Escape"));
    QVERIFY(LumivaneCopy::waitForExit(saver, kEndTimeout));
    QCOMPARE(saver->exitCode(), 0);
}

void TestDialog::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("useCancelButton");
    QTest::newRow("Cancel button") << true;
    QTest::newRow("Escape") << false;
}

void TestDialog::cancelWritesNothing()
{
    QFETCH(bool, useCancelButton);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QVERIFY(copy.writeSettings(kStoredSettings));
    QProcess *dialog = nullptr;
    QPoint ok;
    QPoint cancel;
    const xcb_window_t window = openDialog(copy, {}, &dialog, &ok, &cancel);
    QVERIFY2(window != XCB_WINDOW_NONE, "no dialog; program " + LumivaneCopy::describe(dialog));
    slideToMaximum(window);
    if (useCancelButton)
        QVERIFY(click(cancel));
    else
        QVERIFY(key("Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(dialog, kEndTimeout), LumivaneCopy::describe(dialog));
    QCOMPARE(dialog->exitCode(), 0);
    QCOMPARE(copy.settingsText(), kStoredSettings);
}

QTEST_GUILESS_MAIN(TestDialog)
#include "tst_e2e_dialog.moc"
