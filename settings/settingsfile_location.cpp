// SPDX-License-Identifier: MIT
// Where the settings file of this build is. Alone in its file so that the
// build option LUMIVANE_USER_SETTINGS is a definition on this file only;
// test programs choose either kind through SettingsLocation.
#include "settingsfile.h"
#include "settingslocation.h"

#include "platform/settingsplace.h"
#include "platform/writeaccess.h"

SettingsFile SettingsFile::standardLocation()
{
#ifdef LUMIVANE_USER_SETTINGS
    constexpr bool builtPerUser = true;
#else
    constexpr bool builtPerUser = false;
#endif
    SettingsLocation::Facts facts;
    facts.perUserBuild = SettingsLocation::perUserBuild(builtPerUser);
    facts.perUserWhereUnwritable = Platform::kPerUserWhereUnwritable;
    const SettingsFile beside = besideExecutable();
    // Only asked where the answer counts: the question may make and remove
    // a file in the program's folder.
    if (!facts.perUserBuild && facts.perUserWhereUnwritable)
        facts.besideWritable = Platform::mayWriteFile(beside._path);
    return SettingsLocation::choose(facts) == SettingsLocation::Place::PerUser ? perUser() : beside;
}
