// SPDX-License-Identifier: MIT
// POSIX: the stack size limit (ulimit -s) bounds the main thread's stack,
// and the C library gives each new thread that much by default.
#include "stacklimit.h"

#include <sys/resource.h>

namespace Platform {

std::string stackShortOf(std::size_t kibibytes)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur >= rlim_t(kibibytes) * 1024)
        return {};
    return "the stack size limit is " + std::to_string(limit.rlim_cur / 1024) + " KiB, and this needs at least "
        + std::to_string(kibibytes) + " KiB (raise it with ulimit -s)";
}

} // namespace Platform
