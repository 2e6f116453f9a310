// SPDX-License-Identifier: MIT
#include "displaypower_x11.h"

#include <xcb/dpms.h>

namespace Platform {
namespace X11 {

bool displayShows(bool hasDpms, bool dpmsEnabled, std::uint16_t powerLevel)
{
    // Without DPMS, or with it disabled, nothing powers the display down.
    return !hasDpms || !dpmsEnabled || powerLevel == XCB_DPMS_DPMS_MODE_ON;
}

} // namespace X11
} // namespace Platform
