// SPDX-License-Identifier: MIT
// Where the settings file of this build is. Alone in its file so that the
// build option LUMIVANE_USER_SETTINGS, a definition on this file only, can
// be tested by a test program that compiles it with the option on.
#include "settingsfile.h"

SettingsFile SettingsFile::standardLocation()
{
#ifdef LUMIVANE_USER_SETTINGS
    return perUser();
#else
    return besideExecutable();
#endif
}
