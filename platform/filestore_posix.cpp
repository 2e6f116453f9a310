// SPDX-License-Identifier: MIT
// A small file's system calls on POSIX systems.
#include "filestore.h"
#include "inplacerewrite.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// A save's temporary file is named after the settings file, then this, then
// random letters and digits; nothing else in the folder is ever taken for
// one of them.
const char kTemporaryInfix[] = ".saving-";
constexpr int kRandomLength = 6;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isDenial(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QByteArray folderOf(const QByteArray &file)
{
    const int slash = file.lastIndexOf('/');
    return slash > 0 ? file.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
}

QByteArray baseNameOf(const QByteArray &file)
{
    return file.mid(file.lastIndexOf('/') + 1);
}

QByteArray temporaryName(const QByteArray &target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + kTemporaryInfix;
    for (int i = 0; i < kRandomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

bool isTemporaryName(const char *entry, const QByteArray &base)
{
    const QByteArray prefix = base + kTemporaryInfix;
    const size_t length = std::strlen(entry);
    if (length != size_t(prefix.size() + kRandomLength) || std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (size_t i = size_t(prefix.size()); i < length; ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files of saves that were killed before their
// rename. A save holds a lock on its temporary file for as long as it runs,
// so one that can be locked belongs to no running save. Only regular files
// of this user, no larger than a settings file, are touched.
void removeAbandoned(const QByteArray &folder, const QByteArray &base, qint64 maximumSize)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, base))
            continue;
        const QByteArray name = folder + '/' + entry->d_name;
        struct stat named;
        if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()
            || named.st_size > maximumSize)
            continue;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino)
            ::unlink(name.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// A write past the file size limit (ulimit -f) raises SIGXFSZ, which ends
// the process; ignored, the write fails with EFBIG and is reported like
// any other failed write. The disposition is the whole process's, for the
// length of a save; only the GUI thread writes files.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &_saved);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &_saved, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction _saved = {};
};

// The new file while it is written: open, locked, and where the file
// system allows it without a name (O_TMPFILE), so that a save killed
// before the file is whole leaves nothing behind.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &target)
        : _target(target)
    {
#ifdef O_TMPFILE
        // Without /proc most users could not give the file its name later.
        if (::access("/proc/self/fd", X_OK) == 0)
            _fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (_fd >= 0) {
            ::flock(_fd, LOCK_EX);
            return;
        }
#endif
        for (int attempt = 0; _fd < 0 && attempt < 100; ++attempt) {
            _name = temporaryName(target);
            _fd = ::open(_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
            if (_fd < 0 && errno != EEXIST)
                break;
        }
        if (_fd >= 0) {
            ::flock(_fd, LOCK_EX);
        } else {
            _error = errno;
            _name.clear();
        }
    }
    ~TemporaryFile()
    {
        if (!_name.isEmpty())
            ::unlink(_name.constData());
        if (_fd >= 0)
            ::close(_fd);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return _fd; }
    // Why there is no file, when fd() is -1.
    int error() const { return _error; }

    // Gives the whole file a name of its own, then puts it in the target's
    // place in one step: a reader sees the old file or the new one.
    bool replaceTarget()
    {
        for (int attempt = 0; _name.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(_target);
            if (link(name))
                _name = name;
            else if (errno != EEXIST)
                return false;
        }
        if (_name.isEmpty() || ::rename(_name.constData(), _target.constData()) != 0)
            return false;
        _name.clear();
        return true;
    }

private:
    bool link(const QByteArray &name) const
    {
        // AT_EMPTY_PATH needs a capability few users have; /proc names the
        // open file for anyone.
        if (::linkat(_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(_fd);
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

    QByteArray _target;
    QByteArray _name; // empty while the file has none
    int _fd = -1;
    int _error = 0;
};

// The first failure's errno, or 0.
int writeAll(int fd, const QByteArray &contents)
{
    for (qint64 done = 0; done < contents.size();) {
        const ssize_t put = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        done += put;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// An open file as rewriteInPlace writes it.
class OpenFile
{
public:
    explicit OpenFile(int fd)
        : _fd(fd)
    {
    }

    bool writeAt(qint64 offset, const char *data, qint64 size)
    {
        for (qint64 done = 0; done < size;) {
            const ssize_t put = ::pwrite(_fd, data + done, size_t(size - done), off_t(offset + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return note(put < 0 ? errno : EIO);
            done += put;
        }
        return true;
    }
    bool resize(qint64 size) { return ::ftruncate(_fd, off_t(size)) == 0 || note(errno); }
    bool flush() { return ::fsync(_fd) == 0 || note(errno); }
    // Runs steps whose failures must not hide the first one's reason.
    template<typename Steps>
    void keepingError(Steps steps)
    {
        const int first = _error;
        steps();
        _error = first;
    }
    int error() const { return _error; }

private:
    bool note(int error)
    {
        _error = error;
        return false;
    }

    int _fd;
    int _error = 0;
};

// The regular file target, in a folder this user may not write, rewritten
// where it is; 0, or the errno of the failure: EWOULDBLOCK where another
// program holds a lock on it.
int rewriteExisting(const QByteArray &target, const QByteArray &contents, qint64 maximumSize)
{
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat opened;
    QByteArray old(int(maximumSize) + 1, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = EINVAL;
    } else {
        // Two saves in place at once would mix their texts. A lock held
        // elsewhere is not waited for here: the caller tries again for a
        // while and then says so.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            error = errno;
        while (error == 0 && (got = ::pread(fd, old.data(), size_t(old.size()), 0)) < 0 && errno == EINTR) {
        }
        if (error == 0 && got < 0)
            error = errno;
        else if (error == 0 && got > maximumSize)
            error = EFBIG;
    }
    if (error == 0) {
        old.truncate(int(got));
        OpenFile file(fd);
        if (!rewriteInPlace(file, old, contents))
            error = file.error();
    }
    ::close(fd);
    return error;
}

// Root writes only along a path of its own. Run as root with another
// user's HOME (as su without "-" leaves it), a link or folder of that user
// on the path would let the user choose which file root writes. The first
// part of path, from the top, that is not root's (a link by its own owner),
// in part; false when every part there is belongs to root, or not root.
bool othersPartOf(const QByteArray &path, QByteArray *part)
{
    if (::geteuid() != 0)
        return false;
    for (int slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? path : path.left(slash);
        struct stat entry;
        // What is missing from here on root makes itself.
        if (::lstat(prefix.constData(), &entry) != 0)
            return false;
        if (entry.st_uid != 0) {
            *part = prefix;
            return true;
        }
        if (slash < 0)
            return false;
    }
}

// Every folder of path that is missing, made for this user alone; the
// first failure's errno, with the folder it failed on, or 0.
int makeMissingFolders(const QByteArray &path, QByteArray *failed)
{
    for (int slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? path : path.left(slash);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
            *failed = folder;
            return errno;
        }
        if (slash < 0)
            return 0;
    }
}

} // namespace

QByteArray nativeFileName(const QString &path)
{
    return QFile::encodeName(path);
}

QString fileNameText(const QByteArray &nativePath)
{
    return QFile::decodeName(nativePath);
}

QByteArray executableFolder()
{
#ifdef __linux__
    // applicationDirPath() is text: a folder name whose bytes are not valid
    // in the locale's encoding would come back as another folder.
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0 && length < ssize_t(sizeof buffer)) {
        const QByteArray executable(buffer, int(length));
        const int slash = executable.lastIndexOf('/');
        if (slash >= 0)
            return executable.left(slash + 1);
    }
#endif
    return {};
}

bool pathFault(const QByteArray &nativePath, QString *where, QString *reason)
{
    struct stat entry;
    if (::stat(nativePath.constData(), &entry) == 0)
        return false;
    const int error = errno;
    if (error != ELOOP && error != EACCES)
        return false;
    // The first part of the path the system refuses the same way: for a
    // loop that link itself, for a refused entry the folder above it.
    for (int slash = nativePath.indexOf('/', 1);; slash = nativePath.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? nativePath : nativePath.left(slash);
        if (::stat(prefix.constData(), &entry) != 0 && errno == error) {
            *where = fileNameText(error == EACCES ? folderOf(prefix) : prefix);
            *reason = systemReason(error);
            return true;
        }
        if (slash < 0)
            return false;
    }
}

QByteArray userConfigFolder()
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
            return {};
        folder = home + "/.config";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

FileKind readSmallFile(const QByteArray &nativePath, qint64 maximumSize, QByteArray *contents)
{
    using Kind = FileKind;
    // The type is checked before the file is opened: opening a device can
    // act on it, and opening a FIFO would wait for a writer.
    struct stat before;
    if (::stat(nativePath.constData(), &before) != 0) {
        struct stat link;
        // ENOTDIR: a file where a folder of the path should be; the save
        // then says so.
        if ((errno == ENOENT || errno == ENOTDIR) && ::lstat(nativePath.constData(), &link) != 0)
            return Kind::Missing;
        return errno == EACCES ? Kind::Unreadable : Kind::NotRegular; // a dangling or looping link
    }
    if (!S_ISREG(before.st_mode))
        return Kind::NotRegular;
    if (before.st_size > maximumSize)
        return Kind::TooLarge;

    // Non-blocking, and checked again on the open file: whatever took the
    // file's place since the check answers at once and is refused.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? Kind::NoHandles : Kind::Unreadable;
    Kind kind = Kind::Regular;
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        kind = Kind::Unreadable;
    } else if (!S_ISREG(opened.st_mode)) {
        kind = Kind::NotRegular;
    } else {
        contents->resize(int(maximumSize) + 1);
        qint64 total = 0;
        for (;;) {
            const ssize_t got = ::read(fd, contents->data() + total, size_t(contents->size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                kind = Kind::Unreadable;
            if (got <= 0)
                break;
            total += got;
            if (total > maximumSize) {
                kind = Kind::TooLarge;
                break;
            }
        }
        contents->truncate(int(total));
    }
    ::close(fd);
    return kind;
}

bool replaceFile(const QByteArray &nativePath, const QByteArray &contents, qint64 maximumSize, bool makeFolders,
                 WriteFailure *failure)
{
    // Through a link, the regular file it names is replaced, in its own
    // folder, and the link stays.
    QByteArray target = nativePath;
    if (char *real = ::realpath(nativePath.constData(), nullptr)) {
        target = real;
        std::free(real);
    } else if (char *realFolder = ::realpath(folderOf(nativePath).constData(), nullptr)) {
        target = QByteArray(realFolder) + '/' + baseNameOf(nativePath);
        std::free(realFolder);
    }
    QByteArray othersPart;
    if (othersPartOf(nativePath, &othersPart) || othersPartOf(target, &othersPart)) {
        failure->folder = QFile::decodeName(folderOf(target));
        failure->file = QFile::decodeName(target);
        failure->othersPart = QFile::decodeName(othersPart);
        return false;
    }
    const QByteArray folder = folderOf(target);
    failure->file = QFile::decodeName(target);
    const auto failIn = [failure](const QByteArray &where, int error) {
        failure->folder = QFile::decodeName(where);
        failure->reason = systemReason(error);
        failure->denied = isDenial(error);
        return false;
    };
    const auto fail = [&](int error) { return failIn(folder, error); };
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        // Replacing works in a writable folder even when the file itself is
        // read-only; a read-only file is the owner's wish to keep it.
        const int probe = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            failure->readOnlyFile = errno == EACCES;
            return fail(errno);
        }
        ::close(probe);
    }

    if (makeFolders && !exists) {
        QByteArray failed;
        if (const int error = makeMissingFolders(folder, &failed))
            return failIn(folderOf(failed), error);
    }
    const FileSizeSignalIgnored ignored;
    removeAbandoned(folder, baseNameOf(target), maximumSize);
    TemporaryFile file(target);
    // A folder that may not be written may hold a file that may: rewritten
    // where it is, it keeps its owner, mode and links as well.
    if (file.fd() < 0 && exists && (file.error() == EACCES || file.error() == EPERM)) {
        const int error = rewriteExisting(target, contents, maximumSize);
        failure->inUse = error == EWOULDBLOCK;
        return error == 0 || fail(error);
    }
    if (file.fd() < 0)
        return fail(file.error());
    int error = 0;
    if (exists) {
        if (::fchmod(file.fd(), old.st_mode & 07777) != 0)
            error = errno;
        // Only root may give the file back to its owner; anyone else owns what they write.
        else if (::geteuid() == 0 && ::fchown(file.fd(), old.st_uid, old.st_gid) != 0)
            error = errno;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(file.fd(), 0666 & ~mask) != 0)
            error = errno;
    }
    if (error == 0)
        error = writeAll(file.fd(), contents);
    if (error == 0 && !file.replaceTarget())
        error = errno;
    return error == 0 || fail(error);
}

} // namespace Platform
