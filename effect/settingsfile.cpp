// SPDX-License-Identifier: MIT
#include "settingsfile.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <climits>
#include <pwd.h>
#include <unistd.h>
#endif

SettingsFile::SettingsFile(const QByteArray &nativePath)
    : _path(nativePath)
{
}

SettingsFile SettingsFile::besideExecutable(const char *name)
{
#ifdef Q_OS_LINUX
    // applicationDirPath() is text: a folder name whose bytes are not valid
    // in the locale's encoding would come back as another folder.
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0 && length < ssize_t(sizeof buffer)) {
        const QByteArray executable(buffer, int(length));
        const int slash = executable.lastIndexOf('/');
        if (slash >= 0)
            return SettingsFile(executable.left(slash + 1) + name);
    }
#endif
    // On Windows the folder comes from the wide system call: any name.
    return SettingsFile(nativeName(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name)));
}

#ifndef Q_OS_WIN
SettingsFile SettingsFile::perUser()
{
    // Bytes as the environment holds them; a relative folder would depend
    // on where a mode happens to be started, so it is ignored.
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    if (!folder.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            const passwd *user = ::getpwuid(::geteuid());
            home = user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray();
        }
        if (!home.startsWith('/'))
            return besideExecutable();
        folder = home + "/.config";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    SettingsFile file(folder + "/lumivane/Lumivane.ini");
    file._perUser = true;
    return file;
}
#endif

bool SettingsFile::read(Values *values, QString *problem) const
{
    values->clear();
    QByteArray contents;
    const Kind kind = inspect(&contents);
    if (kind != Kind::Regular) {
        if (problem)
            *problem = kindText(kind);
        return false;
    }
    // A malformed file still gives what could be read, as the rest of the
    // program has always had it.
    IniText::parse(contents, values);
    return true;
}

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

QString SettingsFile::kindText(Kind kind) const
{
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
