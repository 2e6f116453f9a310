// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Which settings file a copy of the program uses: the one beside it, or
// the user's own. Kept apart from the file's rules so that the choice is a
// plain function of what is known about the copy.
class SettingsLocation
{
public:
    enum class Place { BesideExecutable, PerUser };

    struct Facts
    {
        // Built to keep the settings per user (an install into a system
        // folder on Linux): always the user's file.
        bool perUserBuild = false;
        // Where a copy installed into a folder its users may not write
        // (the system folder, Program Files) keeps each user's settings in
        // the user's own folder instead (Windows).
        bool perUserWhereUnwritable = false;
        // This user may write the file beside the executable: it may be
        // opened for writing, or, missing, made in that folder.
        bool besideWritable = true;
    };

    static Place choose(const Facts &facts);

    // Whether to choose as a build with per-user settings: as this build
    // was made (builtPerUser), unless a test program said otherwise.
    static bool perUserBuild(bool builtPerUser);
    // For test programs, before any settings file is asked for: the
    // choice of the other kind of build, whatever this one is.
    static void overridePerUserBuild(bool perUser);
};
