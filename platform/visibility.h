// SPDX-License-Identifier: MIT
#pragma once

#include "nativewindow.h"

#include <functional>

namespace Platform {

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
