// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace Platform {

// Reports the new size of the desktop (all screens together) where the
// toolkit may miss a change of it; calls resized on the GUI thread. Where
// the toolkit follows every change itself, nothing is reported.
using DesktopResized = std::function<void(int width, int height)>;
int watchDesktopSize(DesktopResized resized);
void unwatchDesktopSize(int watch);

} // namespace Platform
