// SPDX-License-Identifier: MIT
#pragma once

// The stack the system grants the process, checked before the toolkit
// starts: a stack too small for it ends the process with a crash that
// says nothing.

#include <cstddef>
#include <string>

namespace Platform {

// Why a stack of at least kibibytes KiB cannot be had (the limit in force,
// and how to raise it), or empty when it can. On Windows the stack is
// fixed when the program is linked.
std::string stackShortOf(std::size_t kibibytes);

} // namespace Platform
