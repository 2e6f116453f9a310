// SPDX-License-Identifier: MIT
#include "settingslocation.h"

namespace {

// -1 until a test program overrides the build's choice.
int perUserOverride = -1;

} // namespace

SettingsLocation::Place SettingsLocation::choose(const Facts &facts)
{
    if (facts.perUserBuild)
        return Place::PerUser;
    // A copy in a folder the user may write keeps its file beside it, as
    // a copy unpacked from the zip always has.
    if (!facts.perUserWhereUnwritable || facts.besideWritable)
        return Place::BesideExecutable;
    return Place::PerUser;
}

bool SettingsLocation::perUserBuild(bool builtPerUser)
{
    return perUserOverride < 0 ? builtPerUser : perUserOverride == 1;
}

void SettingsLocation::overridePerUserBuild(bool perUser)
{
    perUserOverride = perUser ? 1 : 0;
}
