// SPDX-License-Identifier: MIT
// Windows side of the native windows: the preview's and the dialog's hosts,
// owners, monitors and native messages.
#include "nativewindow.h"
#include "winhandles.h"

#include <cstdlib>

namespace Platform {

namespace {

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

} // namespace

bool anotherProgramActive()
{
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process != 0 && process != GetCurrentProcessId();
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

bool unmappedByAnotherProgram(const char *, void *, WindowHandle)
{
    return false;
}

} // namespace Platform
