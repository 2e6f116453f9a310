// SPDX-License-Identifier: MIT
#pragma once

// Where the system's own programs keep a user's settings: known while
// compiling, so that the settings code takes them as given.

namespace Platform {

#ifdef _WIN32
// A copy installed where its users may not write (the system folder,
// Program Files) keeps each user's settings in the user's application data
// instead, named as the program is.
constexpr bool kPerUserWhereUnwritable = true;
constexpr char kUserSettingsFolder[] = "/Lumivane/";
#else
// A copy in a folder it may not write keeps its file beside it; per-user
// settings are a choice of the build, in the XDG folder named in lower case.
constexpr bool kPerUserWhereUnwritable = false;
constexpr char kUserSettingsFolder[] = "/lumivane/";
#endif

} // namespace Platform
