// SPDX-License-Identifier: MIT
// A small file's system calls on Windows.
#include "filestore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Platform {

// Every file call takes the name as text, which the toolkit hands to the
// system's wide calls: the ANSI code page cannot name every folder.
QByteArray nativeFileName(const QString &path)
{
    return path.toUtf8();
}

QString fileNameText(const QByteArray &nativePath)
{
    return QString::fromUtf8(nativePath);
}

// The toolkit asks the wide system call: the folder comes with any name.
QByteArray executableFolder()
{
    return {};
}

// Windows keeps per-user settings elsewhere; none are kept here.
QByteArray userConfigFolder()
{
    return {};
}

FileKind readSmallFile(const QByteArray &nativePath, qint64 maximumSize, QByteArray *contents)
{
    using Kind = FileKind;
    const QString path = fileNameText(nativePath);
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? Kind::NotRegular : Kind::Missing;
    if (!info.isFile())
        return Kind::NotRegular;
    if (info.size() > maximumSize)
        return Kind::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Unreadable;
    *contents = file.read(maximumSize + 1);
    return contents->size() > maximumSize ? Kind::TooLarge : Kind::Regular;
}

// The toolkit's save makes missing folders itself.
bool replaceFile(const QByteArray &nativePath, const QByteArray &contents, qint64, bool, WriteFailure *failure)
{
    // Through a link, the file it names is replaced, in its own folder.
    const QString path = fileNameText(nativePath);
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    const QString folder = QFileInfo(target).absolutePath();
    if (info.exists() && !info.isWritable()) {
        failure->folder = folder;
        failure->denied = true;
        failure->readOnlyFile = true;
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        QString reason = file.errorString();
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        failure->folder = folder;
        failure->reason = reason;
        failure->denied = file.error() == QFileDevice::PermissionsError;
        return false;
    }
    return true;
}

} // namespace Platform
