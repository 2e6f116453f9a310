// SPDX-License-Identifier: MIT
#pragma once

// What the saver needs from the windowing system, with one implementation
// per platform: platform_win.cpp makes the Windows calls, platform_x11.cpp
// speaks X11 when the application runs on xcb and does nothing otherwise.

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

using WindowHandle = std::uintptr_t;

// Tells the system whether a screen saver is running. Where the system keeps
// no such flag the state is only remembered.
void setScreenSaverRunning(bool running);
bool screenSaverRunning();

// The processor as the overlay names it: architecture and identifier.
std::string processorArchitecture();
std::string processorIdentifier();

// The host window named by the signed 32-bit number of a command line,
// widened the way the system widens 32-bit handles.
WindowHandle hostFromNumber(std::int32_t number);
bool windowExists(WindowHandle window);
// Makes the windows this thread creates from now on take the DPI awareness
// of window. A window can only be embedded into a host of its own awareness,
// so this is called before the preview's native window exists.
void adoptDpiAwareness(WindowHandle window);
// Makes child a child window of host; false when that cannot be done.
bool embedWindow(WindowHandle child, WindowHandle host);
// The host's client area size; false when it cannot be read.
bool clientSize(WindowHandle window, int *width, int *height);
// The window's outer frame on the screen; false when it cannot be read.
bool windowFrame(WindowHandle window, int *x, int *y, int *width, int *height);
// Makes the top-level window owned by owner, a window of another program:
// it stays in front of its owner. False when either is gone.
bool setOwner(WindowHandle window, WindowHandle owner);

enum class NativeEvent { Other, Destroyed, SystemCommand };
// Classifies a native message delivered to the window own.
NativeEvent classifyNativeEvent(const char *eventType, void *message, WindowHandle own);

// Whether anything of a top-level window can be seen: it is shown (mapped,
// not minimised, inside a shown host), other windows do not cover all of
// it, and the display is not switched off. A watch follows these and calls
// changed on the GUI thread whenever the answer changes. Where the window
// system cannot be asked (the offscreen platform) the answer stays yes.
using VisibilityChanged = std::function<void(bool canBeSeen)>;
int watchVisibility(WindowHandle window, VisibilityChanged changed);
bool canBeSeen(int watch);
void unwatchVisibility(int watch);

} // namespace Platform
