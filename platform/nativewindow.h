// SPDX-License-Identifier: MIT
#pragma once

// Windows of this program and of others, by their native handles.

#include <cstdint>

namespace Platform {

using WindowHandle = std::uintptr_t;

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
// Lets a window of another program take input again, or not: a modal
// dialog's owner is disabled while the dialog is open. False where the
// window is gone or the window system has no such state. Waits at most a
// moment for a window whose program does not answer; the change is then
// made once it answers, unless this process has ended by then.
bool enableWindow(WindowHandle window, bool enabled);
// The work area of the monitor the window is on, or was on before it was
// minimised; false where it cannot be told.
bool monitorArea(WindowHandle window, int *x, int *y, int *width, int *height);

// Whether a window of another program has the activation (the keyboard's
// focus) now; false while no window has it or one of ours does.
bool anotherProgramActive();

enum class NativeEvent { Other, Destroyed, SystemCommand };
// Classifies a native message delivered to the window own.
NativeEvent classifyNativeEvent(const char *eventType, void *message, WindowHandle own);
// Whether the native message says that another program unmapped the
// top-level window own (X11: an unmap that is no minimising by a window
// manager). Never on Windows.
bool unmappedByAnotherProgram(const char *eventType, void *message, WindowHandle own);

} // namespace Platform
