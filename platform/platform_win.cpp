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

bool embedWindow(WindowHandle child, WindowHandle host)
{
    if (!windowExists(host) || !windowExists(child))
        return false;
    SetParent(toHwnd(child), toHwnd(host));
    return true;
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
