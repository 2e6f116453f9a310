// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace Platform {

// The processor as the overlay names it: architecture and identifier.
std::string processorArchitecture();
std::string processorIdentifier();

} // namespace Platform
