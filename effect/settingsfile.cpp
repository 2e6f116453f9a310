// SPDX-License-Identifier: MIT
#include "settingsfile.h"

#include <QDir>
#include <QFile>

// Reads and writes one settings file, held as a native byte path, leaving system calls to Platform
// and the text format to IniText. A file object comes from a path, from the program's folder or
// from the user's configuration folder. Reading and writing both start with inspect, whose Kind
// decides whether to go on; writing then goes through replace. Failures come back as translated
// sentences, worded partly by whether the file is the per-user one.
SettingsFile::SettingsFile(const QByteArray &nativePath)
    : _path(nativePath)
{
}

SettingsFile SettingsFile::besideExecutable(const char *name)
{
    // The name is appended with no separator, so a folder returned here has to end in one; perUser
    // adds its own.
    const QByteArray folder = Platform::executableFolder();
    if (!folder.isEmpty())
        return SettingsFile(folder + name);
    // Where the platform gives no folder of its own, the toolkit's answer
    // names any folder (on Windows it comes from the wide system call).
    return SettingsFile(nativeName(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name)));
}

SettingsFile SettingsFile::perUser()
{
    const QByteArray folder = Platform::userConfigFolder();
    if (folder.isEmpty())
        return besideExecutable();
    // The flag reaches Platform::replaceFile and picks the advice in writeFailure; the fallback
    // above returns without setting it.
    SettingsFile file(folder + "/lumivane/Lumivane.ini");
    file._perUser = true;
    return file;
}

QByteArray SettingsFile::nativeName(const QString &path)
{
    return Platform::nativeFileName(path);
}

QString SettingsFile::path() const
{
    return Platform::fileNameText(_path);
}

bool SettingsFile::read(Values *values, QString *problem) const
{
    // Cleared before the inspection, so a failed read leaves no old values behind.
    values->clear();
    QByteArray contents;
    const Kind kind = inspect(&contents);
    if (kind != Kind::Regular) {
        // For a missing file the text is empty, so a caller can tell that from a real problem
        // although both return false.
        if (problem)
            *problem = kindText(kind);
        return false;
    }
    // A malformed file still gives what could be read, as the rest of the
    // program has always had it.
    IniText::parse(contents, values);
    return true;
}

// Only a regular file that parses, or a missing one, is replaced, so a foreign file under this
// name keeps its contents. On failure, problem holds either the refusal or the text replace put
// there.
bool SettingsFile::write(const Entries &entries, QString *errorText) const
{
    QByteArray old;
    const Kind kind = inspect(&old);
    QString problem;
    if (kind == Kind::Regular && !IniText::parse(old, nullptr))
        problem = tr("The existing file is not a settings file.");
    else if (kind != Kind::Regular && kind != Kind::Missing)
        problem = kindText(kind);
    else if (replace(IniText::format(entries), &problem))
        return true;
    if (errorText)
        *errorText = problem;
    return false;
}

SettingsFile::Kind SettingsFile::inspect(QByteArray *contents) const
{
    return Platform::readSmallFile(_path, MaximumSize, contents);
}

bool SettingsFile::replace(const QByteArray &contents, QString *errorText) const
{
    Platform::WriteFailure failure;
    if (Platform::replaceFile(_path, contents, MaximumSize, _perUser, &failure))
        return true;
    // Checked first, because this refusal needs its own advice rather than the writable-folder
    // text below.
    if (!failure.othersPart.isEmpty()) {
        *errorText = tr("%1 belongs to another user (or is a link of theirs); running as root, the settings "
                        "are not written along it. Save them as the user whose settings they are.")
                         .arg(QDir::toNativeSeparators(failure.othersPart));
        return false;
    }
    QString reason = failure.reason;
    if (failure.readOnlyFile) {
        const QString file = QDir::toNativeSeparators(failure.file);
        reason = reason.isEmpty() ? tr("the file %1 is read-only").arg(file)
                                  : tr("the file %1 is read-only (%2)").arg(file, reason);
    }
    *errorText = writeFailure(failure.folder, reason, failure.denied);
    return false;
}

QString SettingsFile::kindText(Kind kind) const
{
    QString where, reason;
    // A fault along the path explains these two kinds better than the general texts, so it takes
    // precedence.
    if ((kind == Kind::NotRegular || kind == Kind::Unreadable) && Platform::pathFault(_path, &where, &reason))
        return tr("The settings file cannot be reached through %1: %2; it is neither read nor replaced.")
            .arg(QDir::toNativeSeparators(where), reason);
    switch (kind) {
    case Kind::NotRegular:
        return tr("Something other than a regular file has the settings file's name; "
                  "it is neither read nor replaced.");
    case Kind::TooLarge:
        return tr("The file is larger than %1 KiB, too large for a settings file; "
                  "it is neither read nor replaced.").arg(MaximumSize / 1024);
    case Kind::Unreadable:
        return tr("The file cannot be read.");
    case Kind::Missing:
    case Kind::Regular:
        break;
    }
    return QString();
}

QString SettingsFile::writeFailure(const QString &folder, const QString &reason, bool denied) const
{
    // Both texts go into one arg call, which fills the markers in a single pass: a folder name
    // containing %2 stays as it is.
    const QString failure = tr("Writing in the folder %1 failed: %2.").arg(QDir::toNativeSeparators(folder), reason);
    if (!denied)
        return failure;
    return failure + QLatin1Char(' ')
        + (_perUser ? tr("Your settings are kept in this folder, so it and the file in it must be writable by you.")
                    : tr("The settings are kept beside the program, so this folder and the file in it must be writable."));
}
