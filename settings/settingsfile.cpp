// SPDX-License-Identifier: MIT
#include "settingsfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

SettingsFile::SettingsFile(const QByteArray &nativePath)
    : _path(nativePath)
{
}

SettingsFile SettingsFile::besideExecutable(const char *name)
{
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
    // Named as the system's own folders are: lower case in the XDG
    // folder, as the program is named in Windows' application data.
#ifdef Q_OS_WIN
    SettingsFile file(folder + "/Lumivane/Lumivane.ini");
#else
    SettingsFile file(folder + "/lumivane/Lumivane.ini");
#endif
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

bool SettingsFile::read(Values *values, QString *problem, bool *unreadable) const
{
    values->clear();
    QByteArray contents;
    const Kind kind = inspect(&contents);
    const QString why = kind == Kind::Regular ? notSettingsText(contents) : kindText(kind);
    if (unreadable)
        *unreadable = kind == Kind::Unreadable;
    if (kind != Kind::Regular || !why.isEmpty()) {
        if (problem)
            *problem = why;
        return false;
    }
    IniText::parse(contents, values);
    return true;
}

QString SettingsFile::notReadText(const QString &problem)
{
    return tr("When the settings were opened: %1\n\nThe settings shown are therefore the defaults, not the "
              "file's, and are not saved over it. Choose Cancel, and open the settings again once the file "
              "can be read.")
        .arg(problem);
}

bool SettingsFile::write(const Entries &entries, QString *errorText) const
{
    QByteArray old;
    const Kind kind = inspect(&old);
    QString problem = kind == Kind::Regular ? notSettingsText(old) : kind == Kind::Missing ? QString() : kindText(kind);
    // The file's own lines are kept around the entries.
    const QByteArray contents = kind == Kind::Regular ? IniText::rewrite(old, entries) : IniText::format(entries);
    if (problem.isEmpty() && contents.size() > MaximumSize)
        problem = tr("With the settings in it the file would be larger than %1 KiB, too large for a settings file; "
                     "it is not replaced.").arg(MaximumSize / 1024);
    if (problem.isEmpty() && replace(contents, &problem))
        return true;
    if (errorText)
        *errorText = problem;
    return false;
}

QString SettingsFile::notSettingsText(const QByteArray &contents)
{
    return IniText::parse(contents, nullptr) ? QString() : tr("The existing file is not a settings file.");
}

SettingsFile::Kind SettingsFile::inspect(QByteArray *contents) const
{
    // Another program may hold the file open for a moment without sharing
    // it (virus scanners, backup and sync tools do): it is tried again for
    // a short while before it counts as unreadable.
    Kind kind = Platform::readSmallFile(_path, MaximumSize, contents);
    QElapsedTimer waiting;
    waiting.start();
    while (kind == Kind::Unreadable && waiting.elapsed() < UnreadableWait) {
        QThread::msleep(UnreadableRetry);
        kind = Platform::readSmallFile(_path, MaximumSize, contents);
    }
    return kind;
}

bool SettingsFile::replace(const QByteArray &contents, QString *errorText) const
{
    Platform::WriteFailure failure;
    if (Platform::replaceFile(_path, contents, MaximumSize, _perUser, &failure))
        return true;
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
    const QString failure = tr("Writing in the folder %1 failed: %2.").arg(QDir::toNativeSeparators(folder), reason);
    if (!denied)
        return failure;
    return failure + QLatin1Char(' ')
        + (_perUser ? tr("Your settings are kept in this folder, so it and the file in it must be writable by you.")
                    : tr("The settings are kept beside the program, so this folder and the file in it must be writable."));
}
