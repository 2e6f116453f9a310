// SPDX-License-Identifier: MIT
// Windows side of the platform layer: the screen-saver-running flag, the
// processor variables and the preview's host window.
#include "platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>

namespace Platform {

namespace {

bool s_bScreenSaverRunning = false;

HWND toHwnd(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

// A function of user32.dll that older Windows versions lack, or null.
template<typename Function>
Function user32Function(const char *name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through void (*)(), the one function type any other converts from
    // without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

void setScreenSaverRunning(bool running)
{
    s_bScreenSaverRunning = running;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, nullptr, 0);
}

bool screenSaverRunning()
{
    return s_bScreenSaverRunning;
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

} // namespace Platform
