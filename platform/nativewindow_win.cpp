// SPDX-License-Identifier: MIT
// Windows side of the platform layer: the screen-saver-running flag, the
// processor variables, the preview's and the dialog's host windows, the
// saver window's marks and native messages. The watcher of what can be
// seen is in visibilitywatcher_win.cpp.
#include "platform.h"
#include "winhandles.h"
#include "visibilitywatcher_win.h"

#include <QCoreApplication>

#include <cstdlib>
#include <utility>

namespace Platform {

namespace {

// This process's saver windows.
int s_iSaverWindows = 0;
// Held while this process has saver windows. Kernel objects live as long as
// any process holds a handle, crashed processes' handles included, so its
// name still opening after ours is closed means another saver runs.
HANDLE s_hSaverMarker = nullptr;
const wchar_t kSaverMarkerName[] = L"Local\\Lumivane saver running";
// Held by every saver process that found the running flag set by someone
// else (another program or the system) when the first of the savers began:
// the flag is theirs, and no saver clears it.
HANDLE s_hForeignFlagMarker = nullptr;
const wchar_t kForeignFlagMarkerName[] = L"Local\\Lumivane saver flag set before";
// In the session's global atom table while the flag is one that a saver of
// ours set. Atoms outlive the process that added them, unlike the markers:
// a saver killed with the flag set leaves this behind, so the next saver
// takes the flag it finds set for ours, not someone else's, and clears it
// when it ends.
const wchar_t kOwnFlagAtomName[] = L"Lumivane saver set the running flag";
// Bounds the removal of an atom added more than once.
const int kMaxAtomReferences = 1000;

bool eventExists(const wchar_t *name)
{
    const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name);
    if (!event)
        return false;
    CloseHandle(event);
    return true;
}

bool systemSaverFlag()
{
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

bool ownFlagNoted()
{
    return GlobalFindAtomW(kOwnFlagAtomName) != 0;
}

void noteOwnFlag()
{
    if (!ownFlagNoted())
        GlobalAddAtomW(kOwnFlagAtomName);
}

void forgetOwnFlag()
{
    for (int i = 0; i < kMaxAtomReferences; ++i) {
        const ATOM atom = GlobalFindAtomW(kOwnFlagAtomName);
        if (!atom || GlobalDeleteAtom(atom) != 0)
            return;
    }
}

// Whether the flag this process is about to set was set by someone else:
// a saver that runs already knows; else the flag tells, unless a saver of
// ours that died set it.
bool flagSetByAnother()
{
    if (eventExists(kSaverMarkerName))
        return eventExists(kForeignFlagMarkerName);
    if (!systemSaverFlag()) {
        // Cleared since by whoever: what a dead saver noted is stale.
        forgetOwnFlag();
        return false;
    }
    return !ownFlagNoted();
}

void closeMarker(HANDLE *marker)
{
    if (*marker) {
        CloseHandle(*marker);
        *marker = nullptr;
    }
}

// EnableWindow sends the window messages (WM_CANCELMODE before it disables
// it, WM_ENABLE after) and waits until the window's thread has handled
// them: an owner whose thread hangs would hang the dialog with it. So each
// call runs on a thread of its own, after the one before it, and the caller
// waits for it only a while. A call still waiting when the process ends
// never happens: a disabling one that never happened leaves the owner
// enabled; an enabling one has cleared the disabled state before it waits.
struct EnableCall
{
    HWND window;
    bool enabled;
    HANDLE previous; // the call before, to wait for; null when none
};
HANDLE s_hLastEnableCall = nullptr;
const DWORD kEnableWait = 1000; // ms

DWORD WINAPI enableInTurn(void *data)
{
    const EnableCall *call = static_cast<EnableCall *>(data);
    if (call->previous) {
        WaitForSingleObject(call->previous, INFINITE);
        CloseHandle(call->previous);
    }
    EnableWindow(call->window, call->enabled);
    delete call;
    return 0;
}

// Waits for the object up to ms milliseconds, handling the messages other
// threads send this one meanwhile (as SendMessage does while it waits): the
// window to enable may be this thread's own.
void waitAnsweringSentMessages(HANDLE object, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        const DWORD left = end - GetTickCount();
        if (int(left) <= 0)
            return;
        if (MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE) != WAIT_OBJECT_0 + 1)
            return;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

void setScreenSaverRunning(bool running)
{
    if (running) {
        if (s_iSaverWindows++ == 0) {
            // Asked before this process sets the flag.
            const bool foreign = flagSetByAnother();
            s_hSaverMarker = CreateEventW(nullptr, TRUE, FALSE, kSaverMarkerName);
            if (foreign)
                s_hForeignFlagMarker = CreateEventW(nullptr, TRUE, FALSE, kForeignFlagMarkerName);
            else
                noteOwnFlag();
        }
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
        return;
    }
    if (s_iSaverWindows == 0 || --s_iSaverWindows > 0)
        return;
    const bool foreign = s_hForeignFlagMarker != nullptr;
    closeMarker(&s_hSaverMarker);
    closeMarker(&s_hForeignFlagMarker);
    if (foreign || eventExists(kSaverMarkerName))
        return;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    forgetOwnFlag();
}

bool screenSaverRunning()
{
    return s_iSaverWindows > 0;
}

std::string missingDisplay(const char *, const char *)
{
    return {};
}

// Windows has no descriptor or thread limit the toolkit would run into,
// nor a signal for writes past a file size limit.
std::string prepareForLimits()
{
    return {};
}

// Qt's Windows platform loads no OpenGL driver as it starts.
void leaveOutOpenGl()
{
}

bool anotherProgramActive()
{
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process != 0 && process != GetCurrentProcessId();
}

// Qt's Windows platform follows every display change itself.
int watchDesktopSize(DesktopResized)
{
    return 0;
}

void unwatchDesktopSize(int)
{
}

std::string processorArchitecture()
{
    return environmentText("PROCESSOR_ARCHITECTURE");
}

std::string processorIdentifier()
{
    return environmentText("PROCESSOR_IDENTIFIER");
}

WindowHandle hostFromNumber(std::int32_t number)
{
    // 32-bit handles widen by sign extension, as 64-bit Windows does itself.
    return WindowHandle(std::intptr_t(number));
}

bool windowExists(WindowHandle window)
{
    return window != 0 && IsWindow(toHwnd(window));
}

void adoptDpiAwareness(WindowHandle window)
{
    // Since Windows 10 SetParent fails between windows of different DPI
    // awareness, and Qt makes the process per-monitor aware while the
    // host may be unaware or system aware. The functions are looked up at
    // run time: older systems have neither, and there the embedding works
    // as it is.
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI *)(HWND);
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
    const auto getContext = user32Function<GetContext>("GetWindowDpiAwarenessContext");
    const auto setContext = user32Function<SetContext>("SetThreadDpiAwarenessContext");
    if (!getContext || !setContext || !windowExists(window))
        return;
    if (DPI_AWARENESS_CONTEXT context = getContext(toHwnd(window)))
        setContext(context);
}

bool embedWindow(WindowHandle child, WindowHandle host)
{
    if (!windowExists(host) || !windowExists(child))
        return false;
    // A real child, not a top-level window the host merely owns: it moves,
    // clips and goes away with the host, and GetParent names the host.
    const HWND window = toHwnd(child);
    const LONG_PTR topLevelStyles = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU
        | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~topLevelStyles) | WS_CHILD);
    // Fails, for one, between windows of different DPI awareness.
    return SetParent(window, toHwnd(host)) != nullptr;
}

bool clientSize(WindowHandle window, int *width, int *height)
{
    RECT rect;
    if (!GetClientRect(toHwnd(window), &rect))
        return false;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return true;
}

bool windowFrame(WindowHandle window, int *x, int *y, int *width, int *height)
{
    RECT rect;
    if (!windowExists(window) || !GetWindowRect(toHwnd(window), &rect))
        return false;
    *x = rect.left;
    *y = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return true;
}

bool setOwner(WindowHandle window, WindowHandle owner)
{
    if (!windowExists(window) || !windowExists(owner))
        return false;
    // For a top-level window this slot is its owner, not a parent.
    SetWindowLongPtrW(toHwnd(window), GWLP_HWNDPARENT, LONG_PTR(owner));
    return GetWindow(toHwnd(window), GW_OWNER) == toHwnd(owner);
}

NativeEvent classifyNativeEvent(const char *, void *message, WindowHandle)
{
    if (!message)
        return NativeEvent::Other;
    switch (static_cast<const MSG *>(message)->message) {
    case WM_DESTROY:
        return NativeEvent::Destroyed;
    case WM_SYSCOMMAND:
        return NativeEvent::SystemCommand;
    default:
        return NativeEvent::Other;
    }
}

bool enableWindow(WindowHandle window, bool enabled)
{
    if (!windowExists(window))
        return false;
    auto *call = new EnableCall { toHwnd(window), enabled, nullptr };
    if (s_hLastEnableCall)
        DuplicateHandle(GetCurrentProcess(), s_hLastEnableCall, GetCurrentProcess(), &call->previous, SYNCHRONIZE,
                        FALSE, 0);
    const HANDLE thread = CreateThread(nullptr, 0, enableInTurn, call, 0, nullptr);
    if (!thread) {
        if (call->previous)
            CloseHandle(call->previous);
        delete call;
        return false;
    }
    if (s_hLastEnableCall)
        CloseHandle(s_hLastEnableCall);
    s_hLastEnableCall = thread;
    waitAnsweringSentMessages(thread, kEnableWait);
    return true;
}

bool monitorArea(WindowHandle window, int *x, int *y, int *width, int *height)
{
    if (!windowExists(window))
        return false;
    // For a minimised window Windows answers with the monitor of its
    // restored place.
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(toHwnd(window), MONITOR_DEFAULTTOPRIMARY), &info))
        return false;
    *x = info.rcWork.left;
    *y = info.rcWork.top;
    *width = info.rcWork.right - info.rcWork.left;
    *height = info.rcWork.bottom - info.rcWork.top;
    return true;
}

void markSaverWindow(WindowHandle window)
{
    // A tool window gets no taskbar button and no Alt+Tab entry.
    if (!windowExists(window))
        return;
    const HWND hwnd = toHwnd(window);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

bool refusedSystemCommand(const char *, void *message)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (!msg || msg->message != WM_SYSCOMMAND)
        return false;
    // The low four bits are the system's own.
    switch (msg->wParam & 0xFFF0) {
    case SC_CLOSE:
    case SC_SCREENSAVE:
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
    // Minimised, the saver would sit off every screen, running, the flag set.
    case SC_MINIMIZE:
        return true;
    default:
        return false;
    }
}

int watchVisibility(WindowHandle window, VisibilityChanged changed)
{
    if (!QCoreApplication::instance() || !windowExists(window))
        return 0;
    return WinVisibilityWatcher::instance()->watch(toHwnd(window), std::move(changed));
}

bool unmappedByAnotherProgram(const char *, void *, WindowHandle)
{
    return false;
}

} // namespace Platform
