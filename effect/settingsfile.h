// SPDX-License-Identifier: MIT
#pragma once

#include "initext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The settings file beside the executable: a small ini file (see IniText).
// Reading and writing touch a regular file only (a link to one is
// followed); anything else in its place, a file beyond MaximumSize or one
// that is not in ini form is never read whole, never waited on and never
// replaced. The file access itself is the platform's, in
// settingsfile_posix.cpp or settingsfile_win.cpp: inspect() and replace().
class SettingsFile
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)

public:
    // The real file holds about 60 bytes.
    static constexpr qint64 MaximumSize = 64 * 1024;

    using Values = IniText::Values;
    using Entries = IniText::Entries;

    // The file named name in the real folder of the running executable,
    // whatever bytes that folder's name holds.
    static SettingsFile besideExecutable(const char *name = "Lumivane.ini");

    // nativePath as the system names it (bytes on POSIX systems).
    explicit SettingsFile(const QByteArray &nativePath);

    // For messages; a name that is not valid text shows replacement characters.
    QString path() const;

    // The keys of the file's [General] section as text. False, with the
    // values left empty, when there is no file or it is unusable;
    // problem (if given) then says why, and stays empty for a missing file.
    bool read(Values *values, QString *problem = nullptr) const;

    // Replaces the file with one holding exactly these entries, in order,
    // under [General], with the platform's line ends. Either the whole new
    // file is in place and true is returned, or the old file is left byte
    // for byte as it was and errorText (if given) says why, in the
    // system's own words where the system refused.
    bool write(const Entries &entries, QString *errorText = nullptr) const;

private:
    enum class Kind { Missing, Regular, NotRegular, TooLarge, Unreadable };

    // Per platform: what is at the path, and the bytes of a regular file.
    Kind inspect(QByteArray *contents) const;
    // Per platform: puts contents in the file's place in one step, or
    // leaves the old file and says why.
    bool replace(const QByteArray &contents, QString *errorText) const;

    QString kindText(Kind kind) const;
    // folder is where the write failed; reason is the system's.
    static QString writeFailure(const QString &folder, const QString &reason, bool denied);

    QByteArray _path;
};
