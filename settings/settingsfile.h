// SPDX-License-Identifier: MIT
#pragma once

#include "initext.h"
#include "platform/filestore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>

// The settings file: a small ini file (see IniText), beside the executable
// or, in a build with per-user settings, in the user's configuration folder.
// Reading and writing touch a regular file only (a link to one is
// followed); anything else in its place, a file beyond MaximumSize or one
// that is not in ini form is never read whole, never waited on and never
// replaced. The system calls are the platform's (platform/filestore.h);
// the rules and the messages are here.
class SettingsFile
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)

public:
    // The real file holds about 60 bytes.
    static constexpr qint64 MaximumSize = 64 * 1024;
    // How long a file that exists but cannot be read is tried again, and
    // how often, in milliseconds.
    static constexpr int UnreadableWait = 2000;
    static constexpr int UnreadableRetry = 50;

    using Values = IniText::Values;
    using Entries = IniText::Entries;

    // The file every mode reads and the dialog writes: perUser() in a build
    // with LUMIVANE_USER_SETTINGS, else besideExecutable(); on Windows
    // perUser() where this user may not write beside the executable (see
    // SettingsLocation).
    static SettingsFile standardLocation();
    // The file named name in the real folder of the running executable,
    // whatever that folder's name holds.
    static SettingsFile besideExecutable(const char *name = "Lumivane.ini");
    // $XDG_CONFIG_HOME/lumivane/Lumivane.ini, or under ~/.config when that
    // is not set to an absolute path; %APPDATA%\Lumivane\Lumivane.ini on
    // Windows; the first save makes the folder. besideExecutable() where
    // the system names no such folder.
    static SettingsFile perUser();

    // nativePath as the system names it: bytes on POSIX systems, UTF-8 on
    // Windows (where every file call takes the wide name).
    explicit SettingsFile(const QByteArray &nativePath);
    // A path as text, in the form the constructor takes.
    static QByteArray nativeName(const QString &path);

    // For messages; a name that is not valid text shows replacement characters.
    QString path() const;

    // The keys of the file's [General] section as text. False, with the
    // values left empty, when there is no file or it is unusable (not a
    // regular file, too large, no settings file, or still unreadable after
    // UnreadableWait); problem (if given) then says why, and stays empty
    // for a missing file. unreadable (if given) tells whether the file is
    // there and may hold any settings, but could not be read.
    bool read(Values *values, QString *problem = nullptr, bool *unreadable = nullptr) const;
    // The value of key (as the program spells it) in values as read gives
    // them; null where there is none.
    static QString valueOf(const Values &values, const QString &key);
    // What to tell the user who would save over a file that could not be
    // read, with the problem read gave.
    static QString notReadText(const QString &problem);

    // Sets these entries in the file, as IniText::rewrite does: each key's
    // line takes the new value, a missing key is added to [General], every
    // other line of the file is kept; a new file holds the entries alone.
    // Written in UTF-8 with the platform's line ends. Either the whole new
    // file is in place and true is returned, or the old file is left byte
    // for byte as it was and errorText (if given) says why, in the system's
    // own words where the system refused. damaged (if given) tells a file
    // of NUL bytes, which replaceDamaged() can replace.
    bool write(const Entries &entries, QString *errorText = nullptr, bool *damaged = nullptr) const;
    // The same, with the entries chosen from the values the file holds at
    // the moment it is rewritten.
    using EntriesFor = std::function<Entries(const Values &now)>;
    bool write(const EntriesFor &entriesFor, QString *errorText = nullptr, bool *damaged = nullptr) const;
    // A file of NUL bytes (what a crash can leave) moved aside, to the first
    // free name of path() + ".damaged", ".damaged-2" and on, and a new file
    // with the entries alone put in its place. Refused for any other file.
    bool replaceDamaged(const Entries &entries, QString *errorText = nullptr) const;

    // Finishes a rewrite in place that was stopped before it cut the file
    // to its length: the blanks it padded the text with are cut. Nothing is
    // done to any other file, or where the file may not be written.
    void finishInterruptedSave() const;

private:
    using Kind = Platform::FileKind;

    // What is at the path, and the bytes of a regular file; one that cannot
    // be read is tried again for UnreadableWait.
    Kind inspect(QByteArray *contents) const;
    // Why a reading is no settings file; empty when it is one.
    static QString notSettingsText(const IniText::Reading &reading);
    static bool isDamaged(const QByteArray &contents);
    // Puts contents in the file's place in one step, or leaves the old file
    // and says why.
    bool replace(const QByteArray &path, const QByteArray &contents, QString *errorText) const;
    // errorText for a failed replace; always false.
    bool explainFailure(const Platform::WriteFailure &failure, QString *errorText) const;

    QString kindText(Kind kind) const;
    QString inUseText() const;
    // folder is where the write failed; reason is the system's.
    QString writeFailure(const QString &folder, const QString &reason, bool denied) const;

    QByteArray _path;
    // A per-user file: its folder is made when missing, and a failure
    // gives no advice about the program's folder.
    bool _perUser = false;
};
