// SPDX-License-Identifier: MIT
#pragma once

// What the saver needs from the windowing system, with one implementation
// per platform. On Windows: platform_win.cpp, with the watcher of what can
// be seen in visibilitywatcher_win.cpp and the session bus (none) in
// sessionbus_win.cpp. On X11: platform_x11.cpp, which speaks X11 when the
// application runs on xcb and does nothing otherwise, startup_x11.cpp (the
// display probe before the toolkit starts), xcbvisibilitywatcher.cpp,
// xcbdesktopwatcher.cpp, processor_linux.cpp and sessionbus_posix.cpp. The
// settings file's system calls are behind filestore.h, the screen copy
// behind framebuffer.h, the text file conventions in textconventions.h.

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

using WindowHandle = std::uintptr_t;

// Each saver window says true when it is built and false when it goes.
// The system's screen-saver-running flag is set by every saver window and
// cleared only when the last saver window of the last saver process goes,
// so one saver ending never clears the flag another still shows; a flag
// that was already set when the first saver started (by another program or
// the system) is left set, while one left set by a saver of ours that died
// is cleared by the next saver to end. Where the system keeps no such flag
// only this process's count is kept.
void setScreenSaverRunning(bool running);
// Whether this process has a saver window.
bool screenSaverRunning();

// Why the toolkit could open no display with this command line, or empty
// when it can or needs none (offscreen; Windows always has its display).
// Asked before the toolkit starts, which would abort with a hint about
// reinstalling, with the values of the command line's "-platform" and
// "-display" (null where not given): on X11 the X server the toolkit would
// open (by "-display" or DISPLAY) must accept a connection, on Wayland
// WAYLAND_DISPLAY must be set; of several platforms ("xcb;wayland") the first that can be opened
// will do, and the first one's reason is given.
std::string missingDisplay(const char *platformOption, const char *displayOption);
// Readies the process for what the system grants it, before the toolkit
// starts; returns why it cannot start at all, or empty. A write past the
// file size limit then fails instead of ending the process. On X11: the
// toolkit needs a few free file descriptors and two threads beside the main
// one (its X event reader and its session bus manager) to start and take
// input; with few descriptors free it goes on without shared memory and the
// session bus (said on stderr).
std::string prepareForLimits();
// Keeps the toolkit from loading an OpenGL driver as it starts, where it
// would; nothing here draws with OpenGL. Called before the application
// object exists.
void leaveOutOpenGl();

// Keeps this process off the desktop's session message bus, for good: no
// connection to it and no bus started for it. The toolkit's screen-reader
// bridge would otherwise connect at the first window shown, and a bus that
// accepts but never answers holds that show for minutes. Called before the
// application object exists. Where there is no such bus, nothing to do.
void keepOffSessionBus();
enum class SessionBus { Answers, Silent, Missing };
// How the session bus the toolkit would use stands, asked within
// milliseconds: the entries of DBUS_SESSION_BUS_ADDRESS in order (a
// transport that cannot be asked counts as answering) or, with that unset,
// the socket "bus" in XDG_RUNTIME_DIR. Silent: it accepts, or keeps the
// connection pending, and says nothing in time. Missing: nothing named can
// be reached, where the bus library would start a bus of its own, and
// always where there is no such bus. Called before the application object
// exists.
SessionBus sessionBusState(int milliseconds);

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
// Lets a window of another program take input again, or not: a modal
// dialog's owner is disabled while the dialog is open. False where the
// window is gone or the window system has no such state. Waits at most a
// moment for a window whose program does not answer; the change is then
// made once it answers, unless this process has ended by then.
bool enableWindow(WindowHandle window, bool enabled);
// The work area of the monitor the window is on, or was on before it was
// minimised; false where it cannot be told.
bool monitorArea(WindowHandle window, int *x, int *y, int *width, int *height);

// Makes a saver window, created and not yet shown, one that the taskbar
// and the window switcher (Alt+Tab, pagers) leave out.
void markSaverWindow(WindowHandle window);
// Whether a native message to a saver window is a system command the saver
// refuses while it runs: closing or minimising it, starting another screen
// saver over it, or switching to another window.
bool refusedSystemCommand(const char *eventType, void *message);

// Whether a window of another program has the activation (the keyboard's
// focus) now; false while no window has it or one of ours does.
bool anotherProgramActive();

// Reports the new size of the desktop (all screens together) where the
// toolkit may miss a change of it; calls resized on the GUI thread. Where
// the toolkit follows every change itself, nothing is reported.
using DesktopResized = std::function<void(int width, int height)>;
int watchDesktopSize(DesktopResized resized);
void unwatchDesktopSize(int watch);

enum class NativeEvent { Other, Destroyed, SystemCommand };
// Classifies a native message delivered to the window own.
NativeEvent classifyNativeEvent(const char *eventType, void *message, WindowHandle own);
// Whether the native message says that another program unmapped the
// top-level window own (X11: an unmap that is no minimising by a window
// manager). Never on Windows.
bool unmappedByAnotherProgram(const char *eventType, void *message, WindowHandle own);

// Whether anything of a top-level window can be seen, as far as the window
// system tells cheaply. Everywhere: it is shown (mapped, not minimised,
// inside a shown host) and the display is not switched off. On X11 also:
// other windows do not cover all of it. On Windows also: it is not cloaked
// (on another virtual desktop) and lies at least partly on a monitor;
// covering by other windows is not followed there. A watch follows these
// and calls changed on the GUI thread whenever the answer changes. Where the
// window system cannot be asked (the offscreen platform) the answer stays
// yes.
using VisibilityChanged = std::function<void(bool canBeSeen)>;
int watchVisibility(WindowHandle window, VisibilityChanged changed);
bool canBeSeen(int watch);
void unwatchVisibility(int watch);

} // namespace Platform
