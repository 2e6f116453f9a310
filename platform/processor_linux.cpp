// SPDX-License-Identifier: MIT
// The processor as the overlay names it, on Linux.
#include "processor.h"

#include <cstdlib>
#include <fstream>
#include <sys/utsname.h>

namespace Platform {

namespace {

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

// The overlay shows the variables Windows gives every process. Where they
// are set here too (a test that wants fixed names, a session that mimics
// Windows) they are shown as on Windows; otherwise the kernel's own names
// stand in for them.
std::string processorArchitecture()
{
    if (std::getenv("PROCESSOR_ARCHITECTURE"))
        return environmentText("PROCESSOR_ARCHITECTURE");
    utsname names;
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::string processorIdentifier()
{
    if (std::getenv("PROCESSOR_IDENTIFIER"))
        return environmentText("PROCESSOR_IDENTIFIER");
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.compare(0, 10, "model name") != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            break;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return std::string();
}

} // namespace Platform
