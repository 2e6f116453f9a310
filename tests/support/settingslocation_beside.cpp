// SPDX-License-Identifier: MIT
// Linked into a test program as an object: before main starts, it keeps
// the program's settings file beside it, whatever LUMIVANE_USER_SETTINGS
// says for the build.
#include "settings/settingslocation.h"

namespace {

const bool chosen = (SettingsLocation::overridePerUserBuild(false), true);

} // namespace
