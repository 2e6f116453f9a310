// SPDX-License-Identifier: MIT
#include "writeaccess.h"

#include "filestore.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <string>

namespace Platform {

namespace {

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Opens (or makes) the file with write access and closes it at once; a
// file made here goes with the handle.
bool opensForWriting(const std::wstring &path, DWORD disposition, DWORD flags)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Only a refusal of access answers no: a file another program
        // holds open (a virus scanner) or any other trouble is the
        // settings file's own business, told when it is read or saved.
        const DWORD error = GetLastError();
        return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
    }
    CloseHandle(handle);
    return true;
}

} // namespace

bool mayWriteFile(const QByteArray &nativePath)
{
    const QString path = fileNameText(nativePath);
    if (QFileInfo::exists(path))
        return opensForWriting(wide(path), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    // A name of this process's own, so that no other file is touched.
    const QString probe = QFileInfo(path).absolutePath() + QStringLiteral("/.lumivane-probe-")
        + QString::number(GetCurrentProcessId());
    return opensForWriting(wide(probe), CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

} // namespace Platform
