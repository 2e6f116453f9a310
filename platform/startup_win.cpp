// SPDX-License-Identifier: MIT
// Windows has its display always, and no limit the toolkit would run into.
#include "startup.h"

namespace Platform {

std::string missingDisplay(const char *, const char *)
{
    return {};
}

// Windows has no descriptor or thread limit the toolkit would run into,
// nor a signal for writes past a file size limit.
std::string prepareForLimits()
{
    return {};
}

// Qt's Windows platform loads no OpenGL driver as it starts.
void leaveOutOpenGl()
{
}

bool answersTerminal()
{
    return false;
}

} // namespace Platform
