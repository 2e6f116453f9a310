// SPDX-License-Identifier: MIT
#pragma once

// The system calls behind a small file of the user's (the settings file):
// its name as the system spells it, a careful read and a replacement in one
// step. What is refused and what the user is told is the caller's; this
// says what is there and why a write failed. One implementation per
// platform: filestore_posix.cpp, filestore_win.cpp.

#include <QByteArray>
#include <QString>

namespace Platform {

// A path as the system names it: bytes on POSIX systems, UTF-8 on Windows
// (where every file call takes the wide name).
QByteArray nativeFileName(const QString &path);
// A native path as text; a name that is not valid text shows replacement
// characters.
QString fileNameText(const QByteArray &nativePath);

// The folder of the running executable as the system names it, with its
// trailing separator, whatever that folder's name holds; empty when the
// system cannot tell it in its own form (then the toolkit's text is used).
QByteArray executableFolder();
// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config; on
// Windows the roaming application data, %APPDATA%), as an absolute path
// without a trailing separator; empty when it cannot be found.
QByteArray userConfigFolder();

// NoHandles: the process has no file handle left to open it with.
enum class FileKind { Missing, Regular, NotRegular, TooLarge, Unreadable, NoHandles };
// What is at nativePath, and the bytes of a regular file of at most
// maximumSize bytes. Nothing else is opened in a way that acts on it or
// waits, and a larger file is not read whole.
FileKind readSmallFile(const QByteArray &nativePath, qint64 maximumSize, QByteArray *contents);

// Where a file at nativePath cannot be reached because of a folder on its
// path (one that may not be entered, a link that loops): that folder or
// link in where, and the system's reason. False when no such fault is
// found.
bool pathFault(const QByteArray &nativePath, QString *where, QString *reason);

struct WriteFailure
{
    QString folder;      // where the write failed
    QString reason;      // in the system's words; may be empty with readOnlyFile
    bool denied = false; // the system refused for want of permission
    bool readOnlyFile = false; // the file itself may not be written
    QString file;        // the file written, through any link
    // Run by root: a part of the path (a folder, link or file) that another
    // user owns, along which root does not write.
    QString othersPart;
    // Another program holds the file (a lock, or open without letting it
    // be replaced): trying again later may succeed.
    bool inUse = false;
};
// Puts contents in the place of the file at nativePath in one step (through
// a link, the file it names, in its own folder): a reader sees the old file
// or the new one. A file that may be written in a folder that may not is
// rewritten where it is instead, its old text put back should that fail.
// makeFolders makes the missing folders of a new file, for this user
// alone. False, with the old file untouched, says why in failure.
bool replaceFile(const QByteArray &nativePath, const QByteArray &contents, qint64 maximumSize, bool makeFolders,
                 WriteFailure *failure);

} // namespace Platform
