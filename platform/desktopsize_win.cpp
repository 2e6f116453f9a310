// SPDX-License-Identifier: MIT
// The desktop's size on Windows.
#include "desktopsize.h"

namespace Platform {

// Qt's Windows platform follows every display change itself.
int watchDesktopSize(DesktopResized)
{
    return 0;
}

void unwatchDesktopSize(int)
{
}

} // namespace Platform
