// SPDX-License-Identifier: MIT
// The Windows platform layer against the real Win32 calls: the
// screen-saver-running flag, the processor variables, the handle of a
// command line, embedding and the host's client size, the native messages
// that end the preview, the DPI awareness the preview takes on, and what
// decides whether anything of a window can be seen.
#include "platform/nativewindow.h"
#include "platform/processor.h"
#include "platform/saverwindow.h"
#include "platform/visibility.h"

#include <QtTest>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const wchar_t kClassName[] = L"LumivanePlatformTest";

Platform::WindowHandle handleOf(HWND window)
{
    return reinterpret_cast<Platform::WindowHandle>(window);
}

// A plain top-level window of the given client size.
HWND createWindow(int width, int height, DWORD style = WS_OVERLAPPEDWINDOW)
{
    static const ATOM windowClass = [] {
        WNDCLASSW description = {};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = kClassName;
        return RegisterClassW(&description);
    }();
    Q_UNUSED(windowClass);
    RECT frame = { 0, 0, width, height };
    AdjustWindowRect(&frame, style, FALSE);
    return CreateWindowExW(0, kClassName, L"", style, 0, 0, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool systemSaverFlag()
{
    BOOL running = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

using ThreadContextFunction = DPI_AWARENESS_CONTEXT(WINAPI *)();
using SetThreadContextFunction = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
using WindowContextFunction = DPI_AWARENESS_CONTEXT(WINAPI *)(HWND);
using AwarenessFunction = DPI_AWARENESS(WINAPI *)(DPI_AWARENESS_CONTEXT);

template<typename Function>
Function user32(const char *name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// GUID_CONSOLE_DISPLAY_STATE, and another power setting beside it.
const GUID kConsoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
const GUID kOtherSetting = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x48 } };

// A power-setting change as Windows delivers it to a registered window:
// WM_POWERBROADCAST with the setting and its DWORD value behind lParam.
class PowerSettingMessage
{
public:
    PowerSettingMessage(const GUID &setting, DWORD value)
    {
        POWERBROADCAST_SETTING header = {};
        header.PowerSetting = setting;
        header.DataLength = sizeof(DWORD);
        std::memcpy(_buffer, &header, offsetof(POWERBROADCAST_SETTING, Data));
        std::memcpy(_buffer + offsetof(POWERBROADCAST_SETTING, Data), &value, sizeof value);
    }
    // Posted, so that it passes the application's event loop like the
    // system's own; the message must outlive its handling.
    bool post(HWND window) const
    {
        return PostMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(_buffer));
    }

private:
    alignas(8) unsigned char _buffer[offsetof(POWERBROADCAST_SETTING, Data) + sizeof(DWORD)];
};

// Waits until this thread's queue holds no posted message: the ones posted
// before have been taken and handled, since the event loop of this thread
// dispatches them. The deadline only bounds a failure.
bool postedMessagesHandled()
{
    return QTest::qWaitFor([] { return !(HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE); }, 60000);
}

} // namespace

Q_DECLARE_METATYPE(Platform::NativeEvent)

class TestPlatformWin : public QObject
{
    Q_OBJECT

private slots:
    void screenSaverFlagReachesTheSystem();
    void screenSaverFlagStaysForAnotherSaver();
    void screenSaverFlagSetBeforeStaysSet();
    void screenSaverFlagOfADeadSaverCleared();
    void refusedSystemCommand_data();
    void refusedSystemCommand();
    void saverWindowIsAToolWindow();
    void ownerDisabledAndEnabled();
    void monitorOfAMinimisedWindow();
    void processorFromEnvironment();
    void hostFromNumber_data();
    void hostFromNumber();
    void handleRoundTrip();
    void embedAndClientSize();
    void goneWindow();
    void classifyNativeEvent_data();
    void classifyNativeEvent();
    void adoptsTheHostsDpiAwareness();
    void displayStateMessages_data();
    void displayStateMessages();
    void visibilityFollowsTheWindow();
};

void TestPlatformWin::screenSaverFlagReachesTheSystem()
{
    Platform::setScreenSaverRunning(true);
    QVERIFY(Platform::screenSaverRunning());
    QVERIFY(systemSaverFlag());
    // A second window (another screen's) going leaves the flag set.
    Platform::setScreenSaverRunning(true);
    Platform::setScreenSaverRunning(false);
    QVERIFY(systemSaverFlag());
    Platform::setScreenSaverRunning(false);
    QVERIFY(!Platform::screenSaverRunning());
    QVERIFY(!systemSaverFlag());
    // More goings than comings change nothing.
    Platform::setScreenSaverRunning(false);
    QVERIFY(!Platform::screenSaverRunning());
}

// Another saver process holds the mark that a saver runs, as this one
// does while it has windows: this process ending leaves the flag to it.
void TestPlatformWin::screenSaverFlagStaysForAnotherSaver()
{
    Platform::setScreenSaverRunning(true);
    const HANDLE other = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\Lumivane saver running");
    QVERIFY(other);
    Platform::setScreenSaverRunning(false);
    QVERIFY(!Platform::screenSaverRunning());
    QVERIFY(systemSaverFlag());

    // This one starts again while the other runs, and ends last: the last
    // to end clears the flag.
    Platform::setScreenSaverRunning(true);
    CloseHandle(other);
    QVERIFY(systemSaverFlag());
    Platform::setScreenSaverRunning(false);
    QVERIFY(!systemSaverFlag());
}

// The flag was set by another program or the system before any saver of
// ours ran: it is theirs, and stays set when ours end, also when a second
// saver of ours started meanwhile ends last.
void TestPlatformWin::screenSaverFlagSetBeforeStaysSet()
{
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    QVERIFY(systemSaverFlag());
    Platform::setScreenSaverRunning(true);
    // Another saver process starting now: it holds what this one knows.
    const HANDLE otherSaver = CreateEventW(nullptr, TRUE, FALSE, L"Local\\Lumivane saver running");
    const HANDLE otherKnows = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\Lumivane saver flag set before");
    QVERIFY(otherSaver && otherKnows);
    Platform::setScreenSaverRunning(false);
    QVERIFY(systemSaverFlag());
    CloseHandle(otherSaver);
    CloseHandle(otherKnows);
    QVERIFY(systemSaverFlag());

    // Cleared by its owner: a saver of ours clears what it set itself.
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    Platform::setScreenSaverRunning(true);
    QVERIFY(systemSaverFlag());
    Platform::setScreenSaverRunning(false);
    QVERIFY(!systemSaverFlag());
}

// A saver of ours killed while it ran leaves the flag set and no marker of
// a running saver, only its note that the flag is ours: the next saver to
// end clears the flag and the note.
void TestPlatformWin::screenSaverFlagOfADeadSaverCleared()
{
    const wchar_t note[] = L"Lumivane saver set the running flag";
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    QVERIFY(GlobalAddAtomW(note));
    Platform::setScreenSaverRunning(true);
    Platform::setScreenSaverRunning(false);
    QVERIFY(!systemSaverFlag());
    QVERIFY(!GlobalFindAtomW(note));
}

void TestPlatformWin::refusedSystemCommand_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<quintptr>("command");
    QTest::addColumn<bool>("refused");
    QTest::newRow("close") << uint(WM_SYSCOMMAND) << quintptr(SC_CLOSE) << true;
    QTest::newRow("screen saver") << uint(WM_SYSCOMMAND) << quintptr(SC_SCREENSAVE) << true;
    QTest::newRow("next window") << uint(WM_SYSCOMMAND) << quintptr(SC_NEXTWINDOW) << true;
    QTest::newRow("previous window") << uint(WM_SYSCOMMAND) << quintptr(SC_PREVWINDOW) << true;
    QTest::newRow("close, the system's low bits set") << uint(WM_SYSCOMMAND) << quintptr(SC_CLOSE | 0x2) << true;
    QTest::newRow("minimise") << uint(WM_SYSCOMMAND) << quintptr(SC_MINIMIZE) << true;
    QTest::newRow("restore") << uint(WM_SYSCOMMAND) << quintptr(SC_RESTORE) << false;
    QTest::newRow("monitor power") << uint(WM_SYSCOMMAND) << quintptr(SC_MONITORPOWER) << false;
    QTest::newRow("WM_CLOSE from another program") << uint(WM_CLOSE) << quintptr(0) << false;
}

void TestPlatformWin::refusedSystemCommand()
{
    QFETCH(uint, message);
    QFETCH(quintptr, command);
    QFETCH(bool, refused);
    MSG msg = {};
    msg.message = message;
    msg.wParam = command;
    QCOMPARE(Platform::refusedSystemCommand("windows_generic_MSG", &msg), refused);
    QVERIFY(!Platform::refusedSystemCommand("windows_generic_MSG", nullptr));
}

void TestPlatformWin::saverWindowIsAToolWindow()
{
    HWND window = createWindow(40, 30, WS_POPUP);
    QVERIFY(!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW));
    Platform::markSaverWindow(handleOf(window));
    QVERIFY(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    DestroyWindow(window);
}

void TestPlatformWin::ownerDisabledAndEnabled()
{
    HWND owner = createWindow(40, 30);
    QVERIFY(Platform::enableWindow(handleOf(owner), false));
    QVERIFY(!IsWindowEnabled(owner));
    QVERIFY(Platform::enableWindow(handleOf(owner), true));
    QVERIFY(IsWindowEnabled(owner));
    DestroyWindow(owner);
    QVERIFY(!Platform::enableWindow(handleOf(owner), true));
}

// A minimised window is far off every screen; its monitor is the one it
// will be restored to, and the monitor's work area is an area on a screen.
void TestPlatformWin::monitorOfAMinimisedWindow()
{
    HWND window = createWindow(200, 100);
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(window, SW_MINIMIZE);
    QTRY_VERIFY(IsIconic(window));
    int x = 0, y = 0, width = 0, height = 0;
    QVERIFY(Platform::monitorArea(handleOf(window), &x, &y, &width, &height));
    QVERIFY(width > 0 && height > 0);
    const POINT centre = { x + width / 2, y + height / 2 };
    QVERIFY(MonitorFromPoint(centre, MONITOR_DEFAULTTONULL) != nullptr);
    DestroyWindow(window);
    QVERIFY(!Platform::monitorArea(handleOf(window), &x, &y, &width, &height));
}

void TestPlatformWin::processorFromEnvironment()
{
    QVERIFY(_putenv("PROCESSOR_ARCHITECTURE=x86") == 0);
    QVERIFY(_putenv("PROCESSOR_IDENTIFIER=x86 Family 6 Model 158 Stepping 10, GenuineIntel") == 0);
    QCOMPARE(Platform::processorArchitecture(), std::string("x86"));
    QCOMPARE(Platform::processorIdentifier(), std::string("x86 Family 6 Model 158 Stepping 10, GenuineIntel"));
    QVERIFY(_putenv("PROCESSOR_IDENTIFIER=") == 0); // removes it
    QCOMPARE(Platform::processorIdentifier(), std::string());
}

void TestPlatformWin::hostFromNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<quint64>("handle");
    // Handles widen to 64 bits by sign extension, as 64-bit Windows widens
    // the 32-bit handles of 32-bit programs.
    const bool wide = sizeof(Platform::WindowHandle) == 8;
    QTest::newRow("zero") << 0 << quint64(0);
    QTest::newRow("small") << 0x1004c << quint64(0x1004c);
    QTest::newRow("largest") << INT_MAX << quint64(0x7fffffff);
    QTest::newRow("minus one") << -1 << (wide ? Q_UINT64_C(0xffffffffffffffff) : quint64(0xffffffff));
    QTest::newRow("smallest") << INT_MIN << (wide ? Q_UINT64_C(0xffffffff80000000) : quint64(0x80000000));
}

void TestPlatformWin::hostFromNumber()
{
    QFETCH(int, number);
    QFETCH(quint64, handle);
    QCOMPARE(quint64(Platform::hostFromNumber(number)), handle);
}

// A real window found again from the number a command line carries.
void TestPlatformWin::handleRoundTrip()
{
    HWND window = createWindow(40, 30);
    QVERIFY(window);
    const auto number = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window));
    QCOMPARE(Platform::hostFromNumber(number), handleOf(window));
    QVERIFY(Platform::windowExists(Platform::hostFromNumber(number)));
    DestroyWindow(window);
}

void TestPlatformWin::embedAndClientSize()
{
    HWND host = createWindow(152, 112);
    HWND child = createWindow(20, 10, WS_POPUP);
    QVERIFY(host && child);
    int w = 0;
    int h = 0;
    QVERIFY(Platform::clientSize(handleOf(host), &w, &h));
    QCOMPARE(w, 152);
    QCOMPARE(h, 112);
    QVERIFY(Platform::embedWindow(handleOf(child), handleOf(host)));
    QCOMPARE(GetAncestor(child, GA_PARENT), host);
    QCOMPARE(GetParent(child), host); // a child proper, not an owned pop-up
    QVERIFY(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD);
    QVERIFY(!(GetWindowLongPtrW(child, GWL_STYLE) & WS_POPUP));
    DestroyWindow(host);
    QVERIFY(!IsWindow(child)); // went with its new parent
}

void TestPlatformWin::goneWindow()
{
    HWND host = createWindow(50, 50);
    HWND child = createWindow(20, 10, WS_POPUP);
    DestroyWindow(host);
    QVERIFY(!Platform::windowExists(handleOf(host)));
    QVERIFY(!Platform::windowExists(0));
    QVERIFY(!Platform::embedWindow(handleOf(child), handleOf(host)));
    QCOMPARE(GetAncestor(child, GA_PARENT), GetDesktopWindow());
    int w = -1;
    int h = -1;
    QVERIFY(!Platform::clientSize(handleOf(host), &w, &h));
    int x = -1;
    int y = -1;
    QVERIFY(!Platform::windowFrame(handleOf(host), &x, &y, &w, &h));
    QVERIFY(!Platform::setOwner(handleOf(child), handleOf(host)));
    QCOMPARE(GetWindow(child, GW_OWNER), HWND(nullptr));
    DestroyWindow(child);
}

void TestPlatformWin::classifyNativeEvent_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<quintptr>("command");
    QTest::addColumn<Platform::NativeEvent>("kind");
    QTest::newRow("destroy") << uint(WM_DESTROY) << quintptr(0) << Platform::NativeEvent::Destroyed;
    QTest::newRow("close command") << uint(WM_SYSCOMMAND) << quintptr(SC_CLOSE) << Platform::NativeEvent::SystemCommand;
    QTest::newRow("minimise command") << uint(WM_SYSCOMMAND) << quintptr(SC_MINIMIZE) << Platform::NativeEvent::SystemCommand;
    QTest::newRow("any command") << uint(WM_SYSCOMMAND) << quintptr(0x1234) << Platform::NativeEvent::SystemCommand;
    QTest::newRow("close") << uint(WM_CLOSE) << quintptr(0) << Platform::NativeEvent::Other;
    QTest::newRow("paint") << uint(WM_PAINT) << quintptr(0) << Platform::NativeEvent::Other;
    QTest::newRow("size") << uint(WM_SIZE) << quintptr(0) << Platform::NativeEvent::Other;
    QTest::newRow("key") << uint(WM_KEYDOWN) << quintptr(VK_ESCAPE) << Platform::NativeEvent::Other;
}

void TestPlatformWin::classifyNativeEvent()
{
    QFETCH(uint, message);
    QFETCH(quintptr, command);
    QFETCH(Platform::NativeEvent, kind);
    MSG msg = {};
    msg.message = message;
    msg.wParam = command;
    QCOMPARE(Platform::classifyNativeEvent("windows_generic_MSG", &msg, 0), kind);
    QCOMPARE(Platform::classifyNativeEvent("windows_generic_MSG", nullptr, 0), Platform::NativeEvent::Other);
}

// A host made by an unaware thread: afterwards this thread creates unaware
// windows too, and one of them can be embedded in the host.
void TestPlatformWin::adoptsTheHostsDpiAwareness()
{
    const auto getThread = user32<ThreadContextFunction>("GetThreadDpiAwarenessContext");
    const auto setThread = user32<SetThreadContextFunction>("SetThreadDpiAwarenessContext");
    const auto getWindow = user32<WindowContextFunction>("GetWindowDpiAwarenessContext");
    const auto awareness = user32<AwarenessFunction>("GetAwarenessFromDpiAwarenessContext");
    if (!getThread || !setThread || !getWindow || !awareness)
        QSKIP("this system has no per-thread DPI awareness");
    const DPI_AWARENESS_CONTEXT original = setThread(DPI_AWARENESS_CONTEXT_UNAWARE);
    HWND host = createWindow(100, 80);
    setThread(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    QCOMPARE(awareness(getThread()), DPI_AWARENESS_PER_MONITOR_AWARE);

    Platform::adoptDpiAwareness(handleOf(host));
    QCOMPARE(awareness(getThread()), DPI_AWARENESS_UNAWARE);
    HWND child = createWindow(20, 10, WS_POPUP);
    QCOMPARE(awareness(getWindow(child)), awareness(getWindow(host)));
    QVERIFY(Platform::embedWindow(handleOf(child), handleOf(host)));
    QCOMPARE(GetAncestor(child, GA_PARENT), host);

    DestroyWindow(host);
    setThread(original);
}

void TestPlatformWin::displayStateMessages_data()
{
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("displaySetting");
    QTest::addColumn<bool>("toWatchedWindow");
    QTest::addColumn<uint>("state");
    QTest::addColumn<bool>("seen");

    QTest::newRow("display off") << true << true << true << 0u << false;
    QTest::newRow("display on again") << false << true << true << 1u << true;
    QTest::newRow("display dimmed") << false << true << true << 2u << true;
    QTest::newRow("another power setting") << true << false << true << 0u << true;
    QTest::newRow("to a window not watched") << true << true << false << 0u << true;
}

void TestPlatformWin::displayStateMessages()
{
    QFETCH(bool, startOn);
    QFETCH(bool, displaySetting);
    QFETCH(bool, toWatchedWindow);
    QFETCH(uint, state);
    QFETCH(bool, seen);

    HWND window = createWindow(40, 30);
    HWND other = createWindow(40, 30);
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(other, SW_SHOWNORMAL);
    QVector<bool> answers;
    const int watch = Platform::watchVisibility(handleOf(window), [&answers](bool canBeSeen) { answers.append(canBeSeen); });
    QVERIFY(watch != 0);

    const PowerSettingMessage start(kConsoleDisplayState, startOn ? 1 : 0);
    QVERIFY(start.post(window));
    QTRY_COMPARE(Platform::canBeSeen(watch), startOn);
    answers.clear();

    const PowerSettingMessage message(displaySetting ? kConsoleDisplayState : kOtherSetting, state);
    QVERIFY(message.post(toWatchedWindow ? window : other));
    QVERIFY(postedMessagesHandled());
    QCOMPARE(Platform::canBeSeen(watch), seen);
    QCOMPARE(answers, seen == startOn ? QVector<bool>() : QVector<bool> { seen });

    // Nothing more reaches a watch that ended.
    Platform::unwatchVisibility(watch);
    const PowerSettingMessage flip(kConsoleDisplayState, seen ? 0 : 1);
    QVERIFY(flip.post(window));
    QVERIFY(postedMessagesHandled());
    QCOMPARE(answers.size(), seen == startOn ? 0 : 1);
    QVERIFY(Platform::canBeSeen(watch));
    DestroyWindow(other);
    DestroyWindow(window);

    // The display's state outlives the windows: leave it on for the next row.
    HWND restore = createWindow(10, 10);
    ShowWindow(restore, SW_SHOWNORMAL);
    const int restoreWatch = Platform::watchVisibility(handleOf(restore), [](bool) {});
    const PowerSettingMessage on(kConsoleDisplayState, 1);
    QVERIFY(on.post(restore));
    QTRY_VERIFY(Platform::canBeSeen(restoreWatch));
    Platform::unwatchVisibility(restoreWatch);
    DestroyWindow(restore);
}

// Hidden, minimised, or inside a hidden host: nothing can be seen.
void TestPlatformWin::visibilityFollowsTheWindow()
{
    HWND host = createWindow(152, 112);
    HWND window = createWindow(40, 30);
    QVERIFY(host && window);
    QVector<bool> answers;
    const int watch = Platform::watchVisibility(handleOf(window), [&answers](bool canBeSeen) { answers.append(canBeSeen); });
    QVERIFY(!Platform::canBeSeen(watch)); // not shown yet

    ShowWindow(window, SW_SHOWNORMAL);
    QTRY_VERIFY(Platform::canBeSeen(watch));
    ShowWindow(window, SW_MINIMIZE);
    QTRY_VERIFY(!Platform::canBeSeen(watch));
    ShowWindow(window, SW_RESTORE);
    QTRY_VERIFY(Platform::canBeSeen(watch));
    ShowWindow(window, SW_HIDE);
    QTRY_VERIFY(!Platform::canBeSeen(watch));
    ShowWindow(window, SW_SHOWNORMAL);
    QTRY_VERIFY(Platform::canBeSeen(watch));

    // As the preview: a child of a host that is hidden and shown again.
    ShowWindow(host, SW_SHOWNORMAL);
    QVERIFY(Platform::embedWindow(handleOf(window), handleOf(host)));
    QTRY_VERIFY(Platform::canBeSeen(watch));
    ShowWindow(host, SW_HIDE);
    QTRY_VERIFY(!Platform::canBeSeen(watch));
    ShowWindow(host, SW_SHOWNORMAL);
    QTRY_VERIFY(Platform::canBeSeen(watch));
    QCOMPARE(answers, (QVector<bool> { true, false, true, false, true, false, true }));

    Platform::unwatchVisibility(watch);
    ShowWindow(host, SW_HIDE);
    QTest::qWait(600);
    QCOMPARE(answers.size(), 7);
    DestroyWindow(host);
}

QTEST_GUILESS_MAIN(TestPlatformWin)
#include "tst_platformwin.moc"
