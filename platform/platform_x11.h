// SPDX-License-Identifier: MIT
#pragma once

// The parts of the X11 layer that are decisions of their own, apart from
// the server they are asked of, so that tests reach them directly.

#include <cstdint>

namespace Platform {
namespace X11 {

// Whether the display shows anything, by what the server's DPMS extension
// reports: whether it has the extension, whether DPMS is enabled, and the
// power level (XCB_DPMS_DPMS_MODE_...).
bool displayShows(bool hasDpms, bool dpmsEnabled, std::uint16_t powerLevel);

} // namespace X11
} // namespace Platform
