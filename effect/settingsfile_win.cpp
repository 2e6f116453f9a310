// SPDX-License-Identifier: MIT
// The settings file's access on Windows.
#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Every file call takes the name as text, which the toolkit hands to the
// system's wide calls: the ANSI code page cannot name every folder.
QByteArray SettingsFile::nativeName(const QString &path)
{
    return path.toUtf8();
}

QString SettingsFile::path() const
{
    return QString::fromUtf8(_path);
}

SettingsFile::Kind SettingsFile::inspect(QByteArray *contents) const
{
    const QFileInfo info(path());
    if (!info.exists())
        return info.isSymLink() ? Kind::NotRegular : Kind::Missing;
    if (!info.isFile())
        return Kind::NotRegular;
    if (info.size() > MaximumSize)
        return Kind::TooLarge;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Unreadable;
    *contents = file.read(MaximumSize + 1);
    return contents->size() > MaximumSize ? Kind::TooLarge : Kind::Regular;
}

bool SettingsFile::replace(const QByteArray &contents, QString *errorText) const
{
    // Through a link, the file it names is replaced, in its own folder.
    const QFileInfo info(path());
    const QString target = info.exists() ? info.canonicalFilePath() : path();
    const QString folder = QFileInfo(target).absolutePath();
    if (info.exists() && !info.isWritable()) {
        *errorText = writeFailure(folder, tr("The file is read-only"), true);
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        QString reason = file.errorString();
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        *errorText = writeFailure(folder, reason, file.error() == QFileDevice::PermissionsError);
        return false;
    }
    return true;
}
