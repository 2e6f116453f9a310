// SPDX-License-Identifier: MIT
#pragma once

// What is settled before the application object exists.

#include <string>

namespace Platform {

// Why the toolkit could open no display with this command line, or empty
// when it can or needs none (offscreen; Windows always has its display).
// Asked before the toolkit starts, which would abort with a hint about
// reinstalling, with the values of the command line's "-platform" and
// "-display" (null where not given): on X11 the X server the toolkit would
// open (by "-display" or DISPLAY) must accept a connection, on Wayland
// WAYLAND_DISPLAY must be set; of several platforms ("xcb;wayland") the
// first that can be opened will do, and the first one's reason is given.
std::string missingDisplay(const char *platformOption, const char *displayOption);
// Readies the process for what the system grants it, before the toolkit
// starts; returns why it cannot start at all, or empty. A write past the
// file size limit then fails instead of ending the process. On X11: the
// toolkit needs a few free file descriptors, and two threads beside the
// main one (its X event reader and its session bus manager), without which
// it would wait for good; with few descriptors free it goes on without
// shared memory and the session bus (said on stderr).
std::string prepareForLimits();
// Keeps the toolkit from loading an OpenGL driver as it starts, where it
// would; nothing here draws with OpenGL. Called before the application
// object exists.
void leaveOutOpenGl();
// Whether a terminal's question (--help, --version) is answered on stdout:
// on X11 the program is started from terminals, where a Windows program
// with windows has no console to answer on and opens its dialog instead.
bool answersTerminal();

} // namespace Platform
