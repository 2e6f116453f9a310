// SPDX-License-Identifier: MIT
// Windows: the stack size is in the executable's header, set at link time.
#include "stacklimit.h"

namespace Platform {

std::string stackShortOf(std::size_t)
{
    return {};
}

} // namespace Platform
