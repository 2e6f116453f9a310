// SPDX-License-Identifier: MIT
#pragma once

// What marks a saver window to the system and to the saver's other
// processes.

#include "nativewindow.h"

namespace Platform {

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

// Makes a saver window, created and not yet shown, one that the taskbar
// and the window switcher (Alt+Tab, pagers) leave out.
void markSaverWindow(WindowHandle window);
// Whether a native message to a saver window is a system command the saver
// refuses while it runs: closing or minimising it, starting another screen
// saver over it, or switching to another window.
bool refusedSystemCommand(const char *eventType, void *message);

} // namespace Platform
