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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next logical line of ini text from pos on, comments cut off. A line
// ends at a line break outside quotes; ';' outside quotes starts a comment
// that runs to the end of the line; a backslash escapes the next character,
// a line break included.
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
        if (c == '\\' && i + 1 < text.size()) {
            const char escaped = text.at(++i);
            line += escaped;
            // \r\n and \n\r after a backslash continue the line as one break.
            if ((escaped == '\n' || escaped == '\r') && i + 1 < text.size()
                && (text.at(i + 1) == '\n' || text.at(i + 1) == '\r') && text.at(i + 1) != escaped)
                line += text.at(++i);
        }
    }
    *pos = i + 1;
    int start = 0;
    while (start < line.size() && isBlank(line.at(start)))
        ++start;
    return line.mid(start);
}

int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9' ? c - '0'
        : c >= 'a' && c <= 'z'             ? c - 'a' + 10
        : c >= 'A' && c <= 'Z'             ? c - 'A' + 10
                                           : 99;
    return value < base ? value : -1;
}

// A key or section name: %XX and %UXXXX stand for that character, a
// backslash for '/'.
QString unescapedKey(const QByteArray &raw)
{
    QString key;
    for (int i = 0; i < raw.size();) {
        const char c = raw.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        const int digits = i + 1 < raw.size() && raw.at(i + 1) == 'U' ? 4 : 2;
        const int first = i + 1 + (digits == 4 ? 1 : 0);
        bool ok = false;
        const int code = c == '%' && first + digits <= raw.size() ? raw.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        // The toolkit keeps the low byte of either form.
        key += QLatin1Char(char(code));
        i = first + digits;
    }
    return key;
}

void chopBlanks(QString *text, int limit)
{
    while (text->size() > limit && (text->endsWith(QLatin1Char(' ')) || text->endsWith(QLatin1Char('\t'))))
        text->chop(1);
}

// The arguments of "@Rect(1 2 3 4)" and the like, counted as the toolkit
// splits them.
int argumentCount(const QString &value, int open)
{
    return value.midRef(open + 1).count(QLatin1Char(' ')) + value.midRef(open + 1).count(QLatin1Char(')'));
}

// What QVariant::toString() gives for a value the toolkit's ini reader has
// decoded: stored rectangles, sizes, points and serialized values are no
// text; "@@" stands for "@".
QString storedText(const QString &value)
{
    if (value.startsWith(QLatin1Char('@')) && value.endsWith(QLatin1Char(')'))) {
        if (value.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(value.mid(11, value.size() - 12).toLatin1());
        if (value.startsWith(QLatin1String("@String(")))
            return value.mid(8, value.size() - 9);
        // Never deserialized from the file: the settings are text.
        if (value.startsWith(QLatin1String("@Variant(")) || value.startsWith(QLatin1String("@DateTime("))
            || value == QLatin1String("@Invalid()"))
            return QString();
        if ((value.startsWith(QLatin1String("@Rect(")) && argumentCount(value, 5) == 4)
            || (value.startsWith(QLatin1String("@Size(")) && argumentCount(value, 5) == 2)
            || (value.startsWith(QLatin1String("@Point(")) && argumentCount(value, 6) == 2))
            return QString();
    }
    return value.startsWith(QLatin1String("@@")) ? value.mid(1) : value;
}

// A value as text: bytes as Latin-1, quotes and escapes resolved, blanks
// around it dropped unless quoted; a comma-separated list is no text.
QString valueText(const QByteArray &raw)
{
    static const char simpleEscapes[] = "a\ab\bf\fn\nr\rt\tv\v\"\"\?\?''\\\\";
    QString text;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int chopLimit = 0;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && isBlank(raw.at(i)))
            ++i;
        chopLimit = text.size();
    };
    skipBlanks();
    while (i < raw.size()) {
        const char c = raw.at(i++);
        if (c == '\\') {
            if (i >= raw.size())
                break;
            const char escaped = raw.at(i++);
            const char *simple = nullptr;
            for (int k = 0; simpleEscapes[k]; k += 2)
                if (simpleEscapes[k] == escaped)
                    simple = simpleEscapes + k + 1;
            const int base = escaped == 'x' ? 16 : escaped >= '0' && escaped <= '7' ? 8 : 0;
            if (simple) {
                text += QLatin1Char(*simple);
            } else if (base != 0 && (base == 8 || (i < raw.size() && digitValue(raw.at(i), 16) >= 0))) {
                int code = base == 8 ? escaped - '0' : 0;
                while (i < raw.size() && digitValue(raw.at(i), base) >= 0)
                    code = code * base + digitValue(raw.at(i++), base);
                text += QChar(ushort(code));
            } else if ((escaped == '\n' || escaped == '\r') && i < raw.size()
                       && (raw.at(i) == '\n' || raw.at(i) == '\r') && raw.at(i) != escaped) {
                ++i; // a continued line
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (c == '"') {
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(&text, chopLimit);
            isList = true;
            text.clear();
            quoted = false;
            skipBlanks();
        } else {
            text += QLatin1Char(c);
        }
    }
    if (isList)
        return QString();
    if (!quoted)
        chopBlanks(&text, chopLimit);
    return storedText(text);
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
    QString group; // keys before any section belong to no group
    int pos = 0;
    if (text.startsWith("\xef\xbb\xbf")) {
        // The toolkit sees a section header right after a byte order mark,
        // yet counts the mark itself as a line that is not in ini form.
        int afterMark = 3;
        if (nextLine(text, &afterMark).startsWith('[')) {
            wellFormed = false;
            pos = 3;
        }
    }
    while (pos < text.size()) {
        const QByteArray line = nextLine(text, &pos);
        if (line.isEmpty())
            continue;
        if (line.startsWith('[')) {
            // An unclosed header still names a section: the rest of its line.
            const int end = line.indexOf(']');
            wellFormed &= end > 0;
            const QByteArray name = line.mid(1, end > 0 ? end - 1 : -1).trimmed();
            if (qstricmp(name.constData(), "general") == 0)
                group.clear();
            else if (qstricmp(name.constData(), "%general") == 0)
                group = QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
            else
                group = unescapedKey(name) + QLatin1Char('/');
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
        if (equals < 0) {
            wellFormed = false;
            continue;
        }
        int keyEnd = equals;
        while (keyEnd > 0 && isBlank(line.at(keyEnd - 1)))
            --keyEnd;
        // Compared as it stands: "/Fps" or "Other/Fps" is not the key Fps.
        const QString key = group + unescapedKey(line.left(keyEnd));
        if (values && !key.contains(QLatin1Char('/')))
            values->insert(key, valueText(line.mid(equals + 1)));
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
