// SPDX-License-Identifier: MIT
// Settings mode of the real program on an Xvfb: the switches that open the
// dialog, "/c:<window>" making that window its owner, OK writing the
// settings file beside the program (and the saver then using it), Cancel and
// Escape writing nothing, the colour buttons showing their colours, a colour
// picked in the colour dialog, and the dialog and the colour dialog fitting
// a screen too small for the sizes its DPI and scale ask for.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <cstdlib>
#include <sys/resource.h>

namespace {

const QByteArray kStoredSettings("[General]\nColor1=#102030\nColor2=red\nColor3=#00ff00\nFps=25\n");

// One run of the settings dialog: the program's copy, its process, its
// window and the centres of its OK and Cancel buttons.
struct DialogRun
{
    LumivaneCopy copy;
    QProcess *process = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    QPoint ok;
    QPoint cancel;

    // True when the program ended by itself with status 0.
    bool ended() const
    {
        return LumivaneCopy::waitForExit(process, LumivaneCopy::EndTimeout) && process->exitCode() == 0;
    }
    QByteArray describe() const { return "program " + LumivaneCopy::describe(process); }
};

} // namespace

class TestDialogEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesOpenDialog_data();
    void switchesOpenDialog();
    void ownedByTheWindowOfC();
    void carriesItsMenuEntrysIconAndClass();
    void okWritesSettings();
    void okUnderFileSizeLimitKeepsDialog();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void pickedColorIsSaved();
    void fitsSmallScreens_data();
    void fitsSmallScreens();
    void fitsAtTwiceTheScale_data();
    void fitsAtTwiceTheScale();
    void livePreviewIsExact();

private:
    // Starts the copy with these settings (none if empty) and waits for its
    // dialog: a top-level window smaller than the screen with its two
    // buttons drawn.
    bool openDialog(DialogRun &run, const QStringList &arguments, const QByteArray &settings = {},
                    const QProcessEnvironment &environment = {});
    // The part of the screen a desktop's panels leave to windows, as a
    // window manager announces it to programs.
    void setWorkArea(const QRect &area);
    // The OK and Cancel buttons in the dialog's bottom strip, found by their
    // frames: the lowest row there with exactly two long runs of pixels
    // that are not the dialog's background. Qt's generic X11 theme puts OK
    // on the left.
    bool findButtons(const QRect &dialog, QPoint *ok, QPoint *cancel) const;
    bool key(const char *name) const;
    bool click(const QPoint &point) const;
    // The centre of the colour button that shows the colour: the middle of
    // the largest rectangle of exactly that colour in the image, at least
    // 20 by 8 pixels (the preview's bands of one colour are far thinner).
    static QRect face(const QImage &image, QRgb colour);
    // The live preview's top row in a shot of the dialog at the default
    // colours: the widest run of the palette's pixels, the topmost of them.
    static QRect livePreview(const QImage &image);
    // Takes the frame-rate slider to its maximum with the keyboard.
    void slideToMaximum(xcb_window_t dialog);

    XServer _server;
    const QRect _screen { 0, 0, 800, 600 };
};

void TestDialogEndToEnd::initTestCase()
{
    QVERIFY2(_server.start(_screen.size()), qPrintable(_server.errorText()));
}

bool TestDialogEndToEnd::findButtons(const QRect &dialog, QPoint *ok, QPoint *cancel) const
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

bool TestDialogEndToEnd::openDialog(DialogRun &run, const QStringList &arguments, const QByteArray &settings,
                            const QProcessEnvironment &environment)
{
    if (!run.copy.isValid() || (!settings.isEmpty() && !run.copy.writeSettings(settings)))
        return false;
    run.process = run.copy.start(arguments, environment.isEmpty() ? _server.environment() : environment);
    xcb_window_t found = XCB_WINDOW_NONE;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (xcb_window_t window : _server.viewableTopLevels()) {
                const QRect geometry = _server.geometry(window);
                if (geometry.width() > 100 && geometry.height() > 100 && _screen.contains(geometry)
                    && geometry != _screen && findButtons(geometry, &run.ok, &run.cancel)) {
                    found = window;
                }
            }
            return found != XCB_WINDOW_NONE;
        },
        XServer::Timeout);
    run.window = found;
    return shown && !_server.hasNetWmState(found, "_NET_WM_STATE_FULLSCREEN");
}

void TestDialogEndToEnd::setWorkArea(const QRect &area)
{
    const quint32 value[] = { quint32(area.x()), quint32(area.y()), quint32(area.width()), quint32(area.height()) };
    xcb_change_property(_server.connection(), XCB_PROP_MODE_REPLACE, _server.root(), _server.atom("_NET_WORKAREA"),
                        XCB_ATOM_CARDINAL, 32, 4, value);
    _server.roundTrip();
}

bool TestDialogEndToEnd::key(const char *name) const
{
    return _server.xdotool({ QStringLiteral("key"), QLatin1String(name) });
}

bool TestDialogEndToEnd::click(const QPoint &point) const
{
    return _server.xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                             QStringLiteral("click"), QStringLiteral("1") });
}

QRect TestDialogEndToEnd::face(const QImage &image, QRgb colour)
{
    // Runs of the colour row by row; a rectangle is a run repeated on
    // consecutive rows.
    QRect best;
    QRect current;
    for (int y = 0; y <= image.height(); ++y) {
        QPair<int, int> longest { 0, 0 };
        int start = -1;
        for (int x = 0; y < image.height() && x <= image.width(); ++x) {
            const bool match = x < image.width() && (image.pixel(x, y) | 0xff000000) == (colour | 0xff000000);
            if (match && start < 0)
                start = x;
            if (!match && start >= 0) {
                if (x - start > longest.second - longest.first)
                    longest = { start, x };
                start = -1;
            }
        }
        const QRect row(longest.first, y, longest.second - longest.first, 1);
        if (row.width() >= 20 && current.isValid() && row.left() == current.left()
            && row.right() == current.right()) {
            current.setBottom(y);
            continue;
        }
        if (current.height() >= 8 && current.width() * current.height() > best.width() * best.height())
            best = current;
        current = row.width() >= 20 ? row : QRect();
    }
    return best;
}

void TestDialogEndToEnd::slideToMaximum(xcb_window_t dialog)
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

void TestDialogEndToEnd::switchesOpenDialog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no argument") << QStringList();
    QTest::newRow("/c") << QStringList { QStringLiteral("/c") };
    QTest::newRow("/s:0") << QStringList { QStringLiteral("/s:0") };
    QTest::newRow("/p:655") << QStringList { QStringLiteral("/p:655") };
}

void TestDialogEndToEnd::switchesOpenDialog()
{
    QFETCH(QStringList, arguments);

    DialogRun run;
    QVERIFY2(openDialog(run, arguments), "no dialog; " + run.describe());
    QCOMPARE(_server.viewableTopLevels().size(), 1);
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(run.window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(run.ended(), run.describe());
    QVERIFY(!QFile::exists(run.copy.settingsFile()));
}

void TestDialogEndToEnd::ownedByTheWindowOfC()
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

    DialogRun run;
    QVERIFY2(openDialog(run, { QStringLiteral("/c:%1").arg(hostWindow) }), "no dialog; " + run.describe());
    const xcb_window_t window = run.window;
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
    QVERIFY2(run.ended(), run.describe());
    host.closeWriteChannel();
    QVERIFY(host.waitForFinished(XServer::Timeout));
}

// Docks match a window with its menu entry by the window's class, and show
// the icon the window carries.
void TestDialogEndToEnd::carriesItsMenuEntrysIconAndClass()
{
    QFile entry(QStringLiteral(LUMIVANE_E2E_MENU_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QByteArray entryClass;
    for (const QByteArray &line : entry.readAll().split('\n')) {
        if (line.startsWith("StartupWMClass="))
            entryClass = line.mid(int(qstrlen("StartupWMClass=")));
    }
    QVERIFY(!entryClass.isEmpty());

    DialogRun run;
    QVERIFY2(openDialog(run, {}), "no dialog; " + run.describe());
    xcb_connection_t *c = _server.connection();
    const auto property = [&](xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t *reply
            = xcb_get_property_reply(c, xcb_get_property(c, 0, run.window, name, type, 0, 4096), nullptr);
        const QByteArray value = reply ? QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                                    xcb_get_property_value_length(reply))
                                       : QByteArray();
        std::free(reply);
        return value;
    };
    // WM_CLASS: the instance, then the class, each ended by a zero byte.
    const QList<QByteArray> wmClass = property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    QVERIFY2(wmClass.size() >= 2, property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).constData());
    QCOMPARE(wmClass.at(1), entryClass);
    // _NET_WM_ICON: width and height, then the pixels; the icon is 32x32.
    const QByteArray icon = property(_server.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    QVERIFY2(icon.size() >= 8, "the window has no icon");
    const auto *size = reinterpret_cast<const quint32 *>(icon.constData());
    QCOMPARE(size[0], 32u);
    QCOMPARE(size[1], 32u);
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(run.window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(run.ended(), run.describe());
}

void TestDialogEndToEnd::okWritesSettings()
{
    DialogRun run;
    QVERIFY2(openDialog(run, {}, kStoredSettings), "no dialog; " + run.describe());
    slideToMaximum(run.window);
    QVERIFY(click(run.ok));
    QVERIFY2(run.ended(), run.describe());

    // The colours as the file had them (none was changed), and the
    // slider's rate.
    QSettings stored(run.copy.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Color1")).toString(), QStringLiteral("#102030"));
    QCOMPARE(stored.value(QStringLiteral("Color2")).toString(), QStringLiteral("red"));
    QCOMPARE(stored.value(QStringLiteral("Color3")).toString(), QStringLiteral("#00ff00"));
    QCOMPARE(stored.value(QStringLiteral("Fps")).toInt(), 100);

    // The saver started from the same copy paints with these colours.
    QProcess *saver = run.copy.start({ QStringLiteral("/s") }, _server.environment());
    QVERIFY2(_server.waitForWindow(_screen) != XCB_WINDOW_NONE, "no saver; " + LumivaneCopy::describe(saver));
    QVERIFY(_server.waitForChange(_screen));
    const QSet<QRgb> palette = ScreenCheck::palette(QColor(0x10, 0x20, 0x30), QColor(0xff, 0, 0),
                                                    QColor(0, 0xff, 0), _screen.width());
    QCOMPARE(ScreenCheck::outside(_server.grab(_screen), palette), 0);
    QVERIFY(key("Escape"));
    QVERIFY(LumivaneCopy::waitForExit(saver, LumivaneCopy::EndTimeout));
    QCOMPARE(saver->exitCode(), 0);
}

// With a file size limit of 0 (ulimit -f 0) OK's write fails: the dialog
// stays open with its message, the old file stays byte for byte and no
// temporary file is left.
void TestDialogEndToEnd::okUnderFileSizeLimitKeepsDialog()
{
    DialogRun run;
    QVERIFY2(openDialog(run, {}, kStoredSettings), "no dialog; " + run.describe());
    rlimit none = {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &none) == 0);
    none.rlim_cur = 0;
    QVERIFY(prlimit(pid_t(run.process->processId()), RLIMIT_FSIZE, &none, nullptr) == 0);
    // A value changed, so that OK has something to write: an unchanged
    // dialog leaves the file alone.
    slideToMaximum(run.window);
    QVERIFY(click(run.ok));
    // The message opens as a second window of the program, which goes on.
    const bool settled = QTest::qWaitFor(
        [&] { return run.process->state() != QProcess::Running || _server.viewableTopLevels().size() == 2; },
        XServer::Timeout);
    QVERIFY2(settled && run.process->state() == QProcess::Running, run.describe());
    QCOMPARE(_server.viewableTopLevels().size(), 2);
    QCOMPARE(run.copy.settingsText(), kStoredSettings);
    QCOMPARE(QDir(QFileInfo(run.copy.program()).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({ QStringLiteral("Lumivane.ini"), QStringLiteral("Lumivane.scr") }));
}

void TestDialogEndToEnd::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("useCancelButton");
    QTest::newRow("Cancel button") << true;
    QTest::newRow("Escape") << false;
}

void TestDialogEndToEnd::cancelWritesNothing()
{
    QFETCH(bool, useCancelButton);

    DialogRun run;
    QVERIFY2(openDialog(run, {}, kStoredSettings), "no dialog; " + run.describe());
    slideToMaximum(run.window);
    if (useCancelButton)
        QVERIFY(click(run.cancel));
    else
        QVERIFY(key("Escape"));
    QVERIFY2(run.ended(), run.describe());
    QCOMPARE(run.copy.settingsText(), kStoredSettings);
}

void TestDialogEndToEnd::pickedColorIsSaved()
{
    DialogRun run;
    QVERIFY2(openDialog(run, {}, kStoredSettings), "no dialog; " + run.describe());

    // Each button's face is filled with exactly its colour, the three side
    // by side in one row.
    const QRect geometry = _server.geometry(run.window);
    const QImage shot = _server.grab(geometry);
    QVector<QRect> faces;
    for (QRgb colour : { qRgb(0x10, 0x20, 0x30), qRgb(0xff, 0, 0), qRgb(0, 0xff, 0) }) {
        const QRect found = face(shot, colour);
        QVERIFY2(found.isValid(), qPrintable(QColor(colour).name() + QStringLiteral(" is on no button")));
        QCOMPARE(shot.pixel(found.center()) | 0xff000000, colour | 0xff000000);
        faces.append(found);
    }
    QVERIFY(faces[0].right() < faces[1].left() && faces[1].right() < faces[2].left());
    QVERIFY(qAbs(faces[0].center().y() - faces[2].center().y()) <= 1);

    // A click on the first button opens the colour dialog; its HTML field
    // takes the new colour and Return accepts it.
    QVERIFY(click(geometry.topLeft() + faces[0].center()));
    xcb_window_t colorDialog = XCB_WINDOW_NONE;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (xcb_window_t top : _server.viewableTopLevels())
                if (top != run.window)
                    colorDialog = top;
            return colorDialog != XCB_WINDOW_NONE;
        },
        XServer::Timeout));
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(colorDialog) }));
    QVERIFY(_server.xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"),
                              QStringLiteral("alt+h"), QStringLiteral("ctrl+a") }));
    QVERIFY(_server.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                              QStringLiteral("#c83214") }));
    QVERIFY(key("Return"));
    QVERIFY(QTest::qWaitFor([&] { return !_server.isViewable(colorDialog); }, XServer::Timeout));

    // The button shows the new colour, and OK saves it as Color1 alone.
    // Only the button's face is looked at: the preview beside it now holds
    // areas of that colour too, at times larger than the face.
    const QRect firstFace = faces[0].translated(geometry.topLeft());
    QTRY_VERIFY_WITH_TIMEOUT(face(_server.grab(firstFace), qRgb(0xc8, 0x32, 0x14)).size() == firstFace.size(),
                             XServer::Timeout);
    QVERIFY(click(run.ok));
    QVERIFY2(run.ended(), run.describe());
    QCOMPARE(run.copy.settingsText(),
             QByteArray("[General]\nColor1=#c83214\nColor2=red\nColor3=#00ff00\nFps=25\n"));
}

void TestDialogEndToEnd::fitsSmallScreens_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("workArea");
    // 768 by 734 pixels at 192 dpi, 576 by 555 at 144 dpi.
    QTest::newRow("192 dpi on 800x600") << 192 << _screen;
    QTest::newRow("144 dpi above a 70 px panel") << 144 << QRect(0, 0, 800, 530);
}

// The whole dialog lies in the work area, and its OK button works.
void TestDialogEndToEnd::fitsSmallScreens()
{
    QFETCH(int, dpi);
    QFETCH(QRect, workArea);
    setWorkArea(workArea);
    const auto restore = qScopeGuard([this] { setWorkArea(_screen); });

    QProcessEnvironment environment = _server.environment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
    DialogRun run;
    QVERIFY2(openDialog(run, {}, {}, environment), "no dialog with both buttons on screen; " + run.describe());
    const QRect geometry = _server.geometry(run.window);
    QVERIFY2(workArea.contains(geometry), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                         .arg(geometry.width())
                                                         .arg(geometry.height())
                                                         .arg(geometry.x())
                                                         .arg(geometry.y())));
    QVERIFY(click(run.ok));
    QVERIFY2(run.ended(), run.describe());
    QCOMPARE(run.copy.settingsText(), QByteArray("[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=25\n"));
}

void TestDialogEndToEnd::fitsAtTwiceTheScale_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("192 dpi") << 192;
}

// At twice the scale (800x600 device pixels, 400x300 for Qt) the dialog and
// the chooser Alt+1 opens lie on the screen.
void TestDialogEndToEnd::fitsAtTwiceTheScale()
{
    QFETCH(int, dpi);
    QProcessEnvironment environment = _server.environment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
    DialogRun run;
    QVERIFY2(openDialog(run, {}, {}, environment), "no dialog with both buttons on screen; " + run.describe());
    const auto where = [this](xcb_window_t window) {
        const QRect geometry = _server.geometry(window);
        return QStringLiteral("%1x%2 at %3,%4").arg(geometry.width()).arg(geometry.height()).arg(geometry.x()).arg(geometry.y());
    };
    QVERIFY2(_screen.contains(_server.geometry(run.window)), qPrintable(where(run.window)));
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(run.window) }));
    QVERIFY(key("alt+1"));
    xcb_window_t chooser = XCB_WINDOW_NONE;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (xcb_window_t top : _server.viewableTopLevels())
                if (top != run.window && _server.geometry(top).width() > 100)
                    chooser = top;
            return chooser != XCB_WINDOW_NONE;
        },
        XServer::Timeout));
    QVERIFY2(_screen.contains(_server.geometry(chooser)), qPrintable(where(chooser)));
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(chooser) }));
    QVERIFY(key("Escape"));
    QVERIFY(QTest::qWaitFor([&] { return !_server.isViewable(chooser); }, XServer::Timeout));
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(run.window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(run.ended(), run.describe());
    QVERIFY(!QFile::exists(run.copy.settingsFile()));
}

QRect TestDialogEndToEnd::livePreview(const QImage &image)
{
    // The default palette runs from black through blue, (0, 0, b), to
    // white, (r, r, 255); the dialog's greys are neither.
    const auto ofPalette = [](QRgb pixel) {
        return (qRed(pixel) == 0 && qGreen(pixel) == 0) || (qRed(pixel) == qGreen(pixel) && qBlue(pixel) == 255);
    };
    QRect widest;
    for (int y = 0; y < image.height(); ++y) {
        int start = -1;
        for (int x = 0; x <= image.width(); ++x) {
            const bool inside = x < image.width() && ofPalette(image.pixel(x, y));
            if (inside && start < 0)
                start = x;
            if (!inside && start >= 0) {
                if (x - start > widest.width())
                    widest = QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return widest;
}

void TestDialogEndToEnd::livePreviewIsExact()
{
    DialogRun run;
    QVERIFY2(openDialog(run, { QStringLiteral("/c") }), "no dialog; " + run.describe());
    const QRect dialog = _server.geometry(run.window);
    // The credits lie lower in the preview: its top rows are the frame's
    // alone, and each shot of them is a frame of the reference.
    const int rows = 4;
    int previous = -1;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(_server.waitForChange(dialog));
        const QImage shot = _server.grab(dialog);
        const QRect preview = livePreview(shot);
        QVERIFY2(preview.width() >= 100, qPrintable(QStringLiteral("widest run %1").arg(preview.width())));
        const int time = ScreenCheck::frameTime(shot.copy(preview.x(), preview.y(), preview.width(), rows), 5000);
        QVERIFY2(time > previous, qPrintable(QStringLiteral("frame time %1 after %2").arg(time).arg(previous)));
        previous = time;
    }
    QVERIFY(_server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(run.window) }));
    QVERIFY(key("Escape"));
    QVERIFY2(run.ended(), run.describe());
}

QTEST_GUILESS_MAIN(TestDialogEndToEnd)
#include "tst_e2e_dialog.moc"
