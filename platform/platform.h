// SPDX-License-Identifier: MIT
#pragma once

// What the saver needs from the windowing system, one header per concern,
// all of them here, with one implementation per platform. On Windows:
// platform_win.cpp, with the watcher of what can be seen in
// visibilitywatcher_win.cpp and the session bus (none) in
// sessionbus_win.cpp. On X11: platform_x11.cpp, which speaks X11 when the
// application runs on xcb and does nothing otherwise, startup_x11.cpp (the
// display probe before the toolkit starts), visibilitywatcher_x11.cpp,
// desktopwatcher_x11.cpp, processor_posix.cpp and sessionbus_posix.cpp. The
// settings file's system calls are behind filestore.h, the screen copy
// behind framebuffer.h, the text file conventions in textconventions.h.

#include "desktopsize.h"
#include "nativewindow.h"
#include "processor.h"
#include "saverwindow.h"
#include "startup.h"
#include "visibility.h"
