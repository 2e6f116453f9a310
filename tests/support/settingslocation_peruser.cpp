// SPDX-License-Identifier: MIT
// Linked into a test program as an object: before main starts, it keeps
// the program's settings file per user, as a build with
// LUMIVANE_USER_SETTINGS does.
#include "settings/settingslocation.h"

namespace {

const bool chosen = (SettingsLocation::overridePerUserBuild(true), true);

} // namespace
