// SPDX-License-Identifier: MIT
#pragma once

// Whether the X server's display power management lets the display show
// anything: a decision of its own, apart from the server it is asked of,
// so that tests reach it directly.

#include <cstdint>

namespace Platform {
namespace X11 {

// Whether the display shows anything, by what the server's DPMS extension
// reports: whether it has the extension, whether DPMS is enabled, and the
// power level (XCB_DPMS_DPMS_MODE_...).
bool displayShows(bool hasDpms, bool dpmsEnabled, std::uint16_t powerLevel);

} // namespace X11
} // namespace Platform
