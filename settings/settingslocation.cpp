// SPDX-License-Identifier: MIT
#include "settingslocation.h"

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
