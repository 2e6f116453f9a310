// SPDX-License-Identifier: MIT
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kGeneral[] = "General";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The next logical line of ini text, comments cut off, from pos on. A line
// ends at a line break outside quotes; ';' outside quotes starts a comment
// that runs to the line's end; a backslash escapes the next character, a
// line break included.
QByteArray nextLine(const QByteArray &text, int *pos)
{
    QByteArray line;
    bool inQuotes = false;
    bool inComment = false;
    int i = *pos;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if ((c == '\n' || c == '\r') && (!inQuotes || inComment))
            break;
        if (inComment)
            continue;
        if (c == ';' && !inQuotes) {
            inComment = true;
            continue;
        }
        if (c == '"')
            inQuotes = !inQuotes;
        line += c;
        if (c == '\\' && i + 1 < text.size())
            line += text.at(++i);
    }
    *pos = i + 1;
    return line.trimmed();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One escape sequence after a backslash at text[*i - 1]; *i moves past it.
QByteArray unescape(const QByteArray &text, int *i)
{
    const char c = text.at((*i)++);
    switch (c) {
    case 'a': return QByteArray(1, '\a');
    case 'b': return QByteArray(1, '\b');
    case 'f': return QByteArray(1, '\f');
    case 'n': return QByteArray(1, '\n');
    case 'r': return QByteArray(1, '\r');
    case 't': return QByteArray(1, '\t');
    case 'v': return QByteArray(1, '\v');
    case '\n':
    case '\r':
        return QByteArray(); // a continued line
    case 'x': {
        int value = 0;
        for (int digits = 0; digits < 2 && *i < text.size() && hexDigit(text.at(*i)) >= 0; ++digits)
            value = value * 16 + hexDigit(text.at((*i)++));
        return QByteArray(1, char(value));
    }
    default:
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int digits = 1; digits < 3 && *i < text.size() && text.at(*i) >= '0' && text.at(*i) <= '7'; ++digits)
                value = value * 8 + (text.at((*i)++) - '0');
            return QByteArray(1, char(value));
        }
        return QByteArray(1, c); // \\, \", \' and anything else stand for themselves
    }
}

// A value as the toolkit's ini reader turns it into text: quotes and
// escapes resolved; a comma-separated list or a stored non-text value
// gives no text; "@@" stands for a literal "@".
QString valueText(const QByteArray &raw)
{
    QVector<QByteArray> items(1);
    int kept = 0; // of the last item: what is left without unquoted spaces at its end
    bool inQuotes = false;
    for (int i = 0; i < raw.size();) {
        const char c = raw.at(i++);
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ',' && !inQuotes) {
            items.last().truncate(kept);
            items.append(QByteArray());
            kept = 0;
        } else if (!inQuotes && isSpace(c)) {
            if (!items.last().isEmpty())
                items.last() += c;
        } else {
            items.last() += c == '\\' && i < raw.size() ? unescape(raw, &i) : QByteArray(1, c);
            kept = items.last().size();
        }
    }
    items.last().truncate(kept);
    if (items.size() != 1)
        return QString();
    const QByteArray &value = items.first();
    if (value.startsWith("@@"))
        return QString::fromUtf8(value.mid(1));
    if (value.startsWith("@ByteArray(") && value.endsWith(')'))
        return QString::fromUtf8(value.mid(11, value.size() - 12));
    if (value.startsWith('@') && value.endsWith(')') && value.contains('('))
        return QString(); // a point, rectangle, variant or the like
    return QString::fromUtf8(value);
}

} // namespace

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
    return SettingsFile(QFile::encodeName(QCoreApplication::applicationDirPath()) + '/' + name);
}

QString SettingsFile::path() const
{
    return QFile::decodeName(_path);
}

bool SettingsFile::parse(const QByteArray &text, Values *values)
{
    bool wellFormed = true;
    bool inGeneral = true; // keys before any section belong to no group
    for (int pos = 0; pos < text.size();) {
        const QByteArray line = nextLine(text, &pos);
        if (line.isEmpty())
            continue;
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            wellFormed &= end > 0;
            inGeneral = end > 0 && qstricmp(line.mid(1, end - 1).trimmed().constData(), kGeneral) == 0;
            continue;
        }
        int equals = -1;
        bool inQuotes = false;
        for (int i = 0; i < line.size() && equals < 0; ++i) {
            if (line.at(i) == '\\')
                ++i;
            else if (line.at(i) == '"')
                inQuotes = !inQuotes;
            else if (line.at(i) == '=' && !inQuotes)
                equals = i;
        }
        // A line without '=' is skipped, as the toolkit's reader does.
        if (equals >= 0 && inGeneral && values)
            values->insert(QString::fromUtf8(line.left(equals).trimmed()), valueText(line.mid(equals + 1)));
    }
    return wellFormed;
}

QByteArray SettingsFile::format(const Entries &entries)
{
    QByteArray text("[General]\n");
    for (const auto &entry : entries)
        text += entry.first.toUtf8() + '=' + entry.second.toUtf8() + '\n';
    return text;
}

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
    parse(contents, values);
    return true;
}

bool SettingsFile::write(const Entries &entries, QString *errorText) const
{
    QByteArray old;
    const Kind kind = inspect(&old);
    QString problem;
    if (kind == Kind::Regular && !parse(old, nullptr))
        problem = tr("The existing file is not a settings file.");
    else if (kind != Kind::Regular && kind != Kind::Missing)
        problem = kindText(kind);
    else if (replace(format(entries), &problem))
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

QString SettingsFile::folderError() const
{
    return tr("The folder %1 or the file in it cannot be written.")
        .arg(QDir::toNativeSeparators(QFileInfo(path()).absolutePath()));
}

#ifdef Q_OS_WIN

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
    const QFileInfo info(path());
    QSaveFile file(info.exists() ? info.canonicalFilePath() : path());
    if ((info.exists() && !info.isWritable()) || !file.open(QIODevice::WriteOnly)
        || file.write(contents) != contents.size() || !file.commit()) {
        *errorText = folderError();
        return false;
    }
    return true;
}

#else

SettingsFile::Kind SettingsFile::inspect(QByteArray *contents) const
{
    // The type is checked before the file is opened: opening a device can
    // act on it, and opening a FIFO would wait for a writer.
    struct stat before;
    if (::stat(_path.constData(), &before) != 0) {
        struct stat link;
        if (errno == ENOENT && ::lstat(_path.constData(), &link) != 0)
            return Kind::Missing;
        return errno == EACCES ? Kind::Unreadable : Kind::NotRegular; // a dangling or looping link
    }
    if (!S_ISREG(before.st_mode))
        return Kind::NotRegular;
    if (before.st_size > MaximumSize)
        return Kind::TooLarge;

    // Non-blocking, and checked again on the open file: whatever took the
    // file's place since the check answers at once and is refused.
    const int fd = ::open(_path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Kind::Unreadable;
    Kind kind = Kind::Regular;
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        kind = Kind::Unreadable;
    } else if (!S_ISREG(opened.st_mode)) {
        kind = Kind::NotRegular;
    } else {
        contents->resize(int(MaximumSize) + 1);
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
            if (total > MaximumSize) {
                kind = Kind::TooLarge;
                break;
            }
        }
        contents->truncate(int(total));
    }
    ::close(fd);
    return kind;
}

bool SettingsFile::replace(const QByteArray &contents, QString *errorText) const
{
    // Through a link, the regular file it names is replaced and the link stays.
    QByteArray target = _path;
    if (char *real = ::realpath(_path.constData(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        // Replacing works in a writable folder even when the file itself is
        // read-only; a read-only file is the owner's wish to keep it.
        const int probe = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            *errorText = folderError();
            return false;
        }
        ::close(probe);
    }

    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *errorText = folderError();
        return false;
    }
    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        // Only root may give the file back to its owner; anyone else owns what they write.
        if (::geteuid() == 0)
            ok = ok && ::fchown(fd, old.st_uid, old.st_gid) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    for (qint64 done = 0; ok && done < contents.size();) {
        const ssize_t put = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += put;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces the old file in one step: a reader sees the old file or the new one.
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        *errorText = folderError();
        return false;
    }
    return true;
}

#endif
