// SPDX-License-Identifier: MIT
// Where the settings file of this build is. Alone in its file so that the
// build option LUMIVANE_USER_SETTINGS, a definition on this file only, can
// be tested by a test program that compiles it with the option on.
#include "settingsfile.h"
#include "settingslocation.h"

#include "platform/writeaccess.h"

SettingsFile SettingsFile::standardLocation()
{
    SettingsLocation::Facts facts;
#ifdef LUMIVANE_USER_SETTINGS
    facts.perUserBuild = true;
#endif
    facts.perUserWhereUnwritable = SettingsLocation::PerUserWhereUnwritable;
    const SettingsFile beside = besideExecutable();
    // Only asked where the answer counts: the question may make and remove
    // a file in the program's folder.
    if (!facts.perUserBuild && facts.perUserWhereUnwritable)
        facts.besideWritable = Platform::mayWriteFile(beside._path);
    return SettingsLocation::choose(facts) == SettingsLocation::Place::PerUser ? perUser() : beside;
}
