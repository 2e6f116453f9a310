// SPDX-License-Identifier: MIT
// hostwindow: plays the part of Windows' screen-saver settings for the
// preview. It owns a window of a known client size, starts the saver with
// "/p <handle>" as Windows does, and checks what the saver does with it.
//
//   hostwindow <saver> preview <width> <height>
//       the preview becomes the host's child, fills its client area, keeps
//       its first size when the host grows, and ends with status 0 when the
//       host window is destroyed
//   hostwindow <saver> syscommand <width> <height>
//       as above, but a WM_SYSCOMMAND sent to the preview ends it
//   hostwindow <saver> stale
//       a handle whose window is gone: the saver exits with status 2
//   hostwindow <saver> configure owned|owned-gone|minimised|hung|stale|plain
//       the settings dialog as Windows opens it, with "/c:<handle>": owned
//       by the host window, which takes no input until the dialog closes
//       (by Escape, or its close box), centred over it and in front of it,
//       open until closed even when the host goes first, inside a screen
//       when the host is minimised, and answering, closed by Escape, while
//       the host's thread hangs; with a handle whose window is gone, or
//       plain "/c", the dialog opens owned by no window
//   hostwindow - saver-commands
//       the running saver's window is a tool window and runs on after the
//       system commands that would close it
//   hostwindow - flag
//       prints the system's screen-saver-running flag, 0 or 1
//
// Prints what it checked and exits 0 when all held, 1 otherwise.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

const wchar_t kClassName[] = L"LumivaneTestHost";
// Deadlines that only bound a failure, so generous: Wine and a static Qt
// take a while to start, emulated and on a busy machine longer still.
const DWORD kStartTimeout = 600000; // ms
const DWORD kExitTimeout = 120000;  // ms

int s_iFailures = 0;

void check(bool condition, const char *what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAIL", what);
    std::fflush(stdout);
    if (!condition)
        ++s_iFailures;
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createHost(int width, int height)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&windowClass);
    // Clip the children as the real host does, so the preview draws itself.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame = { 0, 0, width, height };
    AdjustWindowRect(&frame, style, FALSE);
    HWND host = CreateWindowExW(0, kClassName, L"Lumivane test host", style, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    UpdateWindow(host);
    return host;
}

// The handle as Windows writes it on a saver's command line: its signed
// 32-bit value in decimal.
std::wstring handleNumber(HWND window)
{
    const auto number = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window));
    return std::to_wstring(number);
}

HANDLE startSaver(const wchar_t *saver, const std::wstring &arguments, DWORD *processId = nullptr)
{
    std::wstring commandLine = L"\"" + std::wstring(saver) + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start %ls (error %lu)\n", saver, GetLastError());
        return nullptr;
    }
    CloseHandle(process.hThread);
    if (processId)
        *processId = process.dwProcessId;
    return process.hProcess;
}

HANDLE startPreview(const wchar_t *saver, HWND host)
{
    return startSaver(saver, L"/p " + handleNumber(host));
}

// Handles the host's messages for up to ms milliseconds, or until process
// ends when one is given. True when it ended.
bool pumpMessages(DWORD ms, HANDLE process = nullptr)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const DWORD now = GetTickCount();
        if (int(end - now) <= 0)
            return false;
        const DWORD count = process ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjects(count, &process, FALSE, end - now, QS_ALLINPUT);
        if (process && woke == WAIT_OBJECT_0)
            return true;
    }
}

// The saver's window inside the host, once it has been placed there.
HWND waitForPreview(HWND host, HANDLE process)
{
    const DWORD end = GetTickCount() + kStartTimeout;
    while (int(end - GetTickCount()) > 0) {
        if (HWND child = GetWindow(host, GW_CHILD))
            return child;
        if (pumpMessages(100, process))
            return nullptr; // the saver ended without embedding itself
    }
    return nullptr;
}

DWORD exitCodeAfterEnd(HANDLE process)
{
    if (!pumpMessages(kExitTimeout, process))
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
}

// Waits for the saver to end and checks its exit status; one still running
// is ended. The process handle is closed.
void checkExit(HANDLE process, DWORD expected, const char *what)
{
    const DWORD code = exitCodeAfterEnd(process);
    std::printf("saver exit status %ld\n", long(code));
    check(code == expected, what);
    if (code == STILL_ACTIVE)
        TerminateProcess(process, 99);
    CloseHandle(process);
}

RECT rectInHost(HWND child, HWND host)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

void checkPlacement(HWND preview, HWND host, int width, int height)
{
    check(GetParent(preview) == host, "the preview's parent is the host window");
    check(GetAncestor(preview, GA_PARENT) == host, "the preview is a child of the host window");
    RECT client;
    GetClientRect(preview, &client);
    std::printf("preview client area %ldx%ld\n", client.right, client.bottom);
    check(client.right == width && client.bottom == height, "the preview has the host's client size");
    const RECT placed = rectInHost(preview, host);
    std::printf("preview at %ld,%ld in the host\n", placed.left, placed.top);
    check(placed.left == 0 && placed.top == 0, "the preview sits in the host's top-left corner");
    check(IsWindowVisible(preview) != FALSE, "the preview is visible");
}

// The host grows; the preview keeps the size it took at the start.
void checkFirstSizeKept(HWND preview, HWND host, int width, int height)
{
    RECT frame;
    GetWindowRect(host, &frame);
    SetWindowPos(host, nullptr, 0, 0, frame.right - frame.left + 60, frame.bottom - frame.top + 40,
                 SWP_NOMOVE | SWP_NOZORDER);
    pumpMessages(1000);
    RECT client;
    GetClientRect(preview, &client);
    check(client.right == width && client.bottom == height,
          "the preview keeps its first size when the host grows");
}

int runPreview(const wchar_t *saver, int width, int height, bool bySystemCommand)
{
    HWND host = createHost(width, height);
    RECT hostClient;
    GetClientRect(host, &hostClient);
    check(hostClient.right == width && hostClient.bottom == height, "the host has the asked client size");
    HANDLE process = startPreview(saver, host);
    if (!process)
        return 1;
    HWND preview = waitForPreview(host, process);
    check(preview != nullptr, "the saver placed a window into the host");
    if (preview) {
        pumpMessages(1500); // some frames
        checkPlacement(preview, host, width, height);
        checkFirstSizeKept(preview, host, width, height);
        check(WaitForSingleObject(process, 0) == WAIT_TIMEOUT, "the preview runs until it is told to end");
    }
    if (bySystemCommand)
        PostMessageW(preview, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else
        DestroyWindow(host);
    checkExit(process, 0, bySystemCommand ? "WM_SYSCOMMAND ends the preview with status 0"
                                          : "destroying the host ends the preview with status 0");
    if (bySystemCommand)
        DestroyWindow(host);
    return s_iFailures ? 1 : 0;
}

int runStale(const wchar_t *saver)
{
    HWND gone = createHost(64, 48);
    DestroyWindow(gone);
    check(!IsWindow(gone), "the handle names no window");
    HANDLE process = startPreview(saver, gone);
    if (!process)
        return 1;
    checkExit(process, 2, "a handle without a window ends the saver with status 2");
    return s_iFailures ? 1 : 0;
}

struct WindowSearch
{
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findShownWindow(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<WindowSearch *>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The first shown top-level window of the process.
HWND waitForShownWindow(DWORD processId, HANDLE process)
{
    const DWORD end = GetTickCount() + kStartTimeout;
    while (int(end - GetTickCount()) > 0) {
        WindowSearch search = { processId, nullptr };
        EnumWindows(findShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        if (pumpMessages(100, process))
            return nullptr;
    }
    return nullptr;
}

// Whether window comes before other in the z-order of the top-level windows.
bool inFrontOf(HWND window, HWND other)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == window)
            return true;
        if (w == other)
            return false;
    }
    return false;
}

void checkOwned(HWND dialog, HWND host)
{
    check(GetWindow(dialog, GW_OWNER) == host, "the dialog is owned by the host window");
    RECT frame, placed;
    GetWindowRect(host, &frame);
    GetWindowRect(dialog, &placed);
    const POINT centre = { (placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2 };
    std::printf("host at %ld,%ld-%ld,%ld; dialog centre %ld,%ld\n", frame.left, frame.top, frame.right,
                frame.bottom, centre.x, centre.y);
    check(PtInRect(&frame, centre) != FALSE, "the dialog opens over the host window");
    SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pumpMessages(1000);
    check(inFrontOf(dialog, host), "the dialog stays in front of the host raised to the top");
}

// Windows destroys the owned windows of other programs with their owner no
// more than it destroys their children: the dialog just loses it.
void checkOwnerGoes(HWND dialog, HWND host, HANDLE process)
{
    DestroyWindow(host);
    pumpMessages(1000, process);
    check(IsWindow(dialog) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT,
          "the dialog stays open when the host window goes");
}

// A minimised owner lies far off every screen: the dialog opens inside one.
void checkOnAScreen(HWND dialog)
{
    RECT placed;
    GetWindowRect(dialog, &placed);
    std::printf("dialog at %ld,%ld-%ld,%ld\n", placed.left, placed.top, placed.right, placed.bottom);
    const HMONITOR monitor = MonitorFromRect(&placed, MONITOR_DEFAULTTONULL);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT inside = {};
    check(monitor && GetMonitorInfoW(monitor, &info) && IntersectRect(&inside, &placed, &info.rcMonitor)
              && EqualRect(&inside, &placed),
          "the dialog lies wholly on a monitor");
}

// Closes the dialog as a user would, with Escape (Cancel) or the close box.
void closeDialog(HWND dialog, bool byEscape)
{
    if (byEscape) {
        PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(dialog, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    } else {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
}

// A host window whose thread answers no message until released, as a
// program that hangs; once released it handles its messages for a moment,
// notes whether its window takes input, and destroys it.
struct HungHost
{
    HWND window = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool enabledAfter = false;
};

DWORD WINAPI hungHostThread(void *data)
{
    auto *host = static_cast<HungHost *>(data);
    host->window = createHost(320, 200);
    SetEvent(host->ready);
    WaitForSingleObject(host->release, INFINITE);
    pumpMessages(1000);
    host->enabledAfter = IsWindowEnabled(host->window) != FALSE;
    DestroyWindow(host->window);
    return 0;
}

// The dialog owned by a hung host answers and closes; the host takes input
// once it answers again.
int runConfigureHung(const wchar_t *saver)
{
    HungHost host;
    HANDLE thread = CreateThread(nullptr, 0, hungHostThread, &host, 0, nullptr);
    if (!thread || WaitForSingleObject(host.ready, kStartTimeout) != WAIT_OBJECT_0)
        return 1;
    DWORD processId = 0;
    HANDLE process = startSaver(saver, L"/c:" + handleNumber(host.window), &processId);
    if (!process)
        return 1;
    HWND dialog = waitForShownWindow(processId, process);
    check(dialog != nullptr, "the settings dialog opened");
    if (dialog) {
        DWORD_PTR answer = 0;
        check(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kExitTimeout, &answer) != 0,
              "the dialog answers while its owner's thread hangs");
        closeDialog(dialog, true);
    }
    checkExit(process, 0, "Escape ends the dialog of a hung owner with status 0");
    SetEvent(host.release);
    WaitForSingleObject(thread, kExitTimeout);
    CloseHandle(thread);
    check(host.enabledAfter, "the host window takes input once it answers again");
    return s_iFailures ? 1 : 0;
}

int runConfigure(const wchar_t *saver, const std::wstring &variant)
{
    if (variant == L"hung")
        return runConfigureHung(saver);
    // Small and near the corner, so that its centre is not the screen's.
    HWND host = createHost(320, 200);
    const bool owned = variant == L"owned" || variant == L"owned-gone" || variant == L"minimised";
    if (variant == L"minimised") {
        ShowWindow(host, SW_MINIMIZE);
        pumpMessages(500);
    }
    std::wstring arguments = L"/c";
    if (owned) {
        arguments += L":" + handleNumber(host);
    } else if (variant == L"stale") {
        HWND gone = createHost(64, 48);
        DestroyWindow(gone);
        arguments += L":" + handleNumber(gone);
    }
    DWORD processId = 0;
    HANDLE process = startSaver(saver, arguments, &processId);
    if (!process)
        return 1;
    HWND dialog = waitForShownWindow(processId, process);
    check(dialog != nullptr, "the settings dialog opened");
    if (dialog) {
        pumpMessages(1000);
        check(WaitForSingleObject(process, 0) == WAIT_TIMEOUT, "the dialog stays open until closed");
        if (owned) {
            check(!IsWindowEnabled(host), "the host window takes no input while the dialog is open");
        } else {
            check(GetWindow(dialog, GW_OWNER) == nullptr, "the dialog is owned by no window");
            check(IsWindowEnabled(host) != FALSE, "a window that is no owner stays enabled");
        }
        if (variant == L"owned")
            checkOwned(dialog, host);
        else if (variant == L"owned-gone")
            checkOwnerGoes(dialog, host, process);
        else if (variant == L"minimised")
            checkOnAScreen(dialog);
        closeDialog(dialog, variant == L"owned");
    }
    checkExit(process, 0, "closing the dialog ends the saver with status 0");
    if (IsWindow(host)) {
        check(IsWindowEnabled(host) != FALSE, "the host window takes input again once the dialog is closed");
        DestroyWindow(host);
    }
    return s_iFailures ? 1 : 0;
}

// The saver's full-screen window: a tool window, so neither the taskbar nor
// Alt+Tab lists it, that refuses the system commands that would close or
// minimise it, start another saver over it or switch away from it. Each command is sent,
// so that it has been handled when the call returns; the saver is then
// watched for a while and must still run. The script ends it.
int runSaverCommands()
{
    HWND saver = nullptr;
    const DWORD end = GetTickCount() + kStartTimeout;
    while (!saver && int(end - GetTickCount()) > 0) {
        saver = FindWindowW(nullptr, L"Lumivane Qt");
        if (saver && !IsWindowVisible(saver))
            saver = nullptr;
        if (!saver)
            pumpMessages(100);
    }
    check(saver != nullptr, "the saver window is shown");
    if (!saver)
        return 1;
    const LONG_PTR exStyle = GetWindowLongPtrW(saver, GWL_EXSTYLE);
    std::printf("saver window extended style 0x%lx\n", static_cast<unsigned long>(exStyle));
    check((exStyle & WS_EX_TOOLWINDOW) != 0, "the saver window is a tool window");
    DWORD processId = 0;
    GetWindowThreadProcessId(saver, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    const struct {
        WPARAM command;
        const char *name;
    } commands[] = { { SC_CLOSE, "SC_CLOSE" }, { SC_SCREENSAVE, "SC_SCREENSAVE" },
                     { SC_NEXTWINDOW, "SC_NEXTWINDOW" }, { SC_PREVWINDOW, "SC_PREVWINDOW" },
                     { SC_MINIMIZE, "SC_MINIMIZE" } };
    for (const auto &command : commands) {
        DWORD_PTR answer = 0;
        const bool answered = SendMessageTimeoutW(saver, WM_SYSCOMMAND, command.command, 0, SMTO_NORMAL,
                                                  kExitTimeout, &answer) != 0;
        std::printf("%s %s\n", command.name, answered ? "handled" : "not answered");
        check(answered, "the saver answers the system command");
    }
    check(process && !pumpMessages(3000, process), "the saver runs on after the system commands");
    check(IsWindowVisible(saver) && IsWindowEnabled(saver) && !IsIconic(saver),
          "the saver window is still shown, enabled and not minimised");
    if (process)
        CloseHandle(process);
    return s_iFailures ? 1 : 0;
}

int usage()
{
    std::fprintf(stderr, "usage: hostwindow <saver> preview|syscommand <width> <height>\n"
                         "       hostwindow <saver> stale\n"
                         "       hostwindow <saver> configure owned|owned-gone|minimised|hung|stale|plain\n"
                         "       hostwindow - flag|saver-commands\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 3)
        return usage();
    const std::wstring mode = argv[2];
    if (mode == L"flag") {
        BOOL running = FALSE;
        SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        std::printf("%d\n", running ? 1 : 0);
        return 0;
    }
    if (mode == L"saver-commands")
        return runSaverCommands();
    if (mode == L"stale")
        return runStale(argv[1]);
    if (mode == L"configure" && argc == 4)
        return runConfigure(argv[1], argv[3]);
    if ((mode == L"preview" || mode == L"syscommand") && argc == 5)
        return runPreview(argv[1], std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10),
                          mode == L"syscommand");
    return usage();
}
