// SPDX-License-Identifier: MIT
// Windows has no session message bus that the toolkit would wait for.
#include "sessionbus.h"

namespace Platform {

void keepOffSessionBus()
{
}

SessionBus sessionBusState(int)
{
    return SessionBus::Missing;
}

} // namespace Platform
