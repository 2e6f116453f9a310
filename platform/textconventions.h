// SPDX-License-Identifier: MIT
#pragma once

// How the system's own programs treat the text files a user may open and
// edit: known while compiling, so that text code takes them as defaults.

namespace Platform {

#ifdef _WIN32
// Notepad before Windows 10 shows a file without carriage returns as one
// line.
constexpr bool kCrLfLineEnds = true;
// The toolkit's and the system's ini readers compare keys regardless of
// letter case.
constexpr bool kKeysIgnoreCase = true;
#else
constexpr bool kCrLfLineEnds = false;
constexpr bool kKeysIgnoreCase = false;
#endif

} // namespace Platform
