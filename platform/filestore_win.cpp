// SPDX-License-Identifier: MIT
// A small file's system calls on Windows.
#include "filestore.h"

#include "inplacerewrite.h"
#include "winhandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <shlobj.h>

#include <string>

namespace Platform {

namespace {

// A save's temporary file is named after the settings file, then this, then
// random letters and digits; nothing else in the folder is ever taken for
// one of them.
const char kTemporaryInfix[] = ".saving-";
constexpr int kRandomLength = 6;
const char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// What a new file takes over from the one it replaces: whether it is hidden,
// a system file, marked for backup, left out of the search index.
const DWORD kKeptAttributes
    = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring wideName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString temporaryName(const QString &target)
{
    QString name = target + QLatin1String(kTemporaryInfix);
    for (int i = 0; i < kRandomLength; ++i)
        name += QLatin1Char(kRandomLetters[QRandomGenerator::global()->bounded(int(sizeof kRandomLetters) - 1)]);
    return name;
}

bool isTemporaryName(const QString &entry, const QString &base)
{
    const QString prefix = base + QLatin1String(kTemporaryInfix);
    if (entry.size() != prefix.size() + kRandomLength || !entry.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    for (int i = prefix.size(); i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Removes the temporary files of saves that were killed before their
// rename. A running save holds its file open without letting anyone delete
// it, so the files that can be deleted belong to no running save. Only
// plain files no larger than a settings file are touched.
void removeAbandoned(const QString &target, qint64 maximumSize)
{
    const QFileInfo targetInfo(target);
    const QString pattern = targetInfo.absoluteFilePath() + QLatin1String(kTemporaryInfix) + QLatin1Char('*');
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wideName(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        const qint64 size = (qint64(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        if (!isTemporaryName(name, targetInfo.fileName()) || size > maximumSize
            || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const std::wstring path = wideName(targetInfo.absolutePath() + QLatin1Char('/') + name);
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

QString systemReason(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("error %1").arg(error);
    if (text)
        LocalFree(text);
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

// Whether another program's handle stands in the way of replacing the file:
// open without letting it be deleted (sync tools and viewers do this), which
// the system reports as a denial, or not shared at all.
bool heldByAnother(const std::wstring &target, DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    if (error != ERROR_ACCESS_DENIED)
        return false;
    const HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool fail(WriteFailure *failure, DWORD error)
{
    failure->reason = systemReason(error);
    failure->denied = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    return false;
}

// An open file as rewriteInPlace writes it.
class OpenFile
{
public:
    explicit OpenFile(HANDLE file)
        : _file(file)
    {
    }

    bool writeAt(qint64 offset, const char *data, qint64 size)
    {
        for (qint64 done = 0; done < size;) {
            OVERLAPPED at = {};
            at.Offset = DWORD(quint64(offset + done));
            at.OffsetHigh = DWORD(quint64(offset + done) >> 32);
            DWORD put = 0;
            if (!WriteFile(_file, data + done, DWORD(size - done), &put, &at))
                return note(GetLastError());
            if (put == 0)
                return note(ERROR_WRITE_FAULT);
            done += put;
        }
        return true;
    }
    bool resize(qint64 size)
    {
        LARGE_INTEGER end;
        end.QuadPart = size;
        return (SetFilePointerEx(_file, end, nullptr, FILE_BEGIN) && SetEndOfFile(_file)) || note(GetLastError());
    }
    bool flush() { return FlushFileBuffers(_file) || note(GetLastError()); }
    // Runs steps whose failures must not hide the first one's reason.
    template<typename Steps>
    void keepingError(Steps steps)
    {
        const DWORD first = _error;
        steps();
        _error = first;
    }
    DWORD error() const { return _error; }

private:
    bool note(DWORD error)
    {
        _error = error;
        return false;
    }

    HANDLE _file;
    DWORD _error = ERROR_SUCCESS;
};

// The file, in a folder this user may not write, rewritten where it is;
// ERROR_SUCCESS or the failure.
DWORD rewriteExisting(const std::wstring &target, const QByteArray &contents, qint64 maximumSize)
{
    // No one else writes it meanwhile; readers may.
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    QByteArray old(int(maximumSize) + 1, '\0');
    DWORD got = 0;
    DWORD error = ERROR_SUCCESS;
    if (!ReadFile(file, old.data(), DWORD(old.size()), &got, nullptr))
        error = GetLastError();
    else if (got > maximumSize)
        error = ERROR_FILE_TOO_LARGE;
    if (error == ERROR_SUCCESS) {
        old.truncate(int(got));
        OpenFile rewritten(file);
        if (!rewriteInPlace(rewritten, old, contents))
            error = rewritten.error();
    }
    CloseHandle(file);
    return error;
}

} // namespace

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
    // The user's roaming application data (%APPDATA%), where an installed
    // copy keeps each user's settings.
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    return nativeFileName(QDir::fromNativeSeparators(QString::fromWCharArray(folder)));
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

bool pathFault(const QByteArray &, QString *, QString *)
{
    return false;
}

bool replaceFile(const QByteArray &nativePath, const QByteArray &contents, qint64 maximumSize, bool makeFolders,
                 WriteFailure *failure)
{
    // Through a link, the file it names is replaced, in its own folder.
    const QString path = fileNameText(nativePath);
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    const QString folder = QFileInfo(target).absolutePath();
    failure->folder = folder;
    failure->file = target;
    // The user's own folder (%APPDATA%\Lumivane) on the first save; the
    // profile's folders are the user's alone already.
    if (makeFolders && !info.exists() && !QDir().mkpath(folder)) {
        failure->reason = QStringLiteral("The folder could not be made.");
        return false;
    }
    if (info.exists() && !info.isWritable()) {
        failure->denied = true;
        failure->readOnlyFile = true;
        return false;
    }
    const std::wstring wideTarget = wideName(target);
    const DWORD oldAttributes = info.exists() ? GetFileAttributesW(wideTarget.c_str()) : INVALID_FILE_ATTRIBUTES;
    const DWORD kept = oldAttributes == INVALID_FILE_ATTRIBUTES ? 0 : oldAttributes & kKeptAttributes;
    removeAbandoned(target, maximumSize);
    DWORD error = ERROR_SUCCESS;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = wideName(temporaryName(target));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | kept, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        // A folder that may not be written may hold a file that may:
        // rewritten where it is, it keeps its attributes and rights too.
        if (info.exists() && error == ERROR_ACCESS_DENIED)
            error = rewriteExisting(wideTarget, contents, maximumSize);
        failure->inUse = error != ERROR_SUCCESS && heldByAnother(wideTarget, error);
        return error == ERROR_SUCCESS || fail(failure, error);
    }
    OpenFile written(file);
    const bool whole = written.writeAt(0, contents.constData(), contents.size()) && written.flush();
    error = written.error();
    CloseHandle(file);
    if (whole && !MoveFileExW(temporary.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (whole && error == ERROR_SUCCESS)
        return true;
    DeleteFileW(temporary.c_str());
    failure->inUse = whole && info.exists() && heldByAnother(wideTarget, error);
    return fail(failure, error);
}

} // namespace Platform
