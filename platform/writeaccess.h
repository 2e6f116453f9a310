// SPDX-License-Identifier: MIT
#pragma once

// Whether this user may write a file, asked of the system itself (on
// Windows a folder's access list, not its attributes, decides). One
// implementation per platform: writeaccess_posix.cpp, writeaccess_win.cpp.

#include <QByteArray>

namespace Platform {

// True when the file at nativePath may be written by this process: an
// existing file is opened for writing and closed untouched; for a missing
// one a new file is made in its folder and removed at once. Only a refusal
// of access (or a read-only medium) answers false: a file another program
// holds open, or a folder that is missing, is no question of rights.
bool mayWriteFile(const QByteArray &nativePath);

} // namespace Platform
