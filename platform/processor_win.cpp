// SPDX-License-Identifier: MIT
// The processor as the overlay names it: the variables Windows gives every process.
#include "processor.h"

#include <cstdlib>

namespace Platform {

namespace {

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string processorArchitecture()
{
    return environmentText("PROCESSOR_ARCHITECTURE");
}

std::string processorIdentifier()
{
    return environmentText("PROCESSOR_IDENTIFIER");
}

} // namespace Platform
