// SPDX-License-Identifier: MIT
#include "initext.h"

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One logical line of ini text, as the reader takes it and where it lies.
struct ScannedLine
{
    QByteArray text; // comment cut off, leading blanks dropped
    int textStart = 0; // where text starts in the whole text
    int end = 0; // where the line's break (or the text) starts
    // The text ends inside a quote or after an escaping backslash: a line
    // break after it would be the line's own.
    bool open = false;
};

// The next logical line of ini text from pos on. A line ends at a line
// break outside quotes; ';' outside quotes starts a comment that runs to the
// end of the line; a backslash escapes the next character, a line break
// included. pos moves past the line's break, CR LF counting as one.
ScannedLine nextLine(const QByteArray &text, int *pos)
{
    ScannedLine scanned;
    QByteArray &line = scanned.text;
    bool inQuotes = false;
    bool inComment = false;
    const int from = *pos;
    int i = from;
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
        if (c == '\\' && i + 1 == text.size())
            scanned.open = true;
        if (c == '\\' && i + 1 < text.size()) {
            const char escaped = text.at(++i);
            line += escaped;
            // \r\n and \n\r after a backslash continue the line as one break.
            if ((escaped == '\n' || escaped == '\r') && i + 1 < text.size()
                && (text.at(i + 1) == '\n' || text.at(i + 1) == '\r') && text.at(i + 1) != escaped)
                line += text.at(++i);
        }
    }
    scanned.end = i;
    scanned.open |= i == text.size() && inQuotes && !inComment;
    const bool crLf = i + 1 < text.size() && text.at(i) == '\r' && text.at(i + 1) == '\n';
    *pos = i + (crLf ? 2 : 1);
    int start = 0;
    while (start < line.size() && isBlank(line.at(start)))
        ++start;
    // What is kept of the line is its bytes up to the comment, as they stand.
    scanned.textStart = from + start;
    line.remove(0, start);
    return scanned;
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

// The bytes of text as the reader takes them: UTF-8 without a byte order
// mark. Notepad saves with a mark, as UTF-8 or as UTF-16; the toolkit's
// reader would take the UTF-8 mark for a line that is not in ini form and
// read nothing of UTF-16. All keys are ASCII, so nothing the settings need
// changes in the conversion. valid is cleared when UTF-16 does not decode.
QByteArray withoutByteOrderMark(const QByteArray &text, bool *valid)
{
    if (text.startsWith("\xef\xbb\xbf"))
        return text.mid(3);
    const bool littleEndian = text.startsWith("\xff\xfe");
    if (!littleEndian && !text.startsWith("\xfe\xff"))
        return text;
    // An odd last byte or a lone surrogate: no text, so nothing an editor saved.
    if (text.size() % 2 != 0)
        *valid = false;
    QString decoded;
    decoded.reserve(text.size() / 2);
    for (int i = 2; i + 1 < text.size(); i += 2) {
        const uchar first = uchar(text.at(i));
        const uchar second = uchar(text.at(i + 1));
        decoded += QChar(littleEndian ? ushort(first | second << 8) : ushort(first << 8 | second));
    }
    for (int i = 0; i < decoded.size(); ++i) {
        if (decoded.at(i).isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate())
            ++i;
        else if (decoded.at(i).isSurrogate())
            *valid = false;
    }
    return decoded.toUtf8();
}

// A byte no editor puts in text: the control characters other than the
// blanks and line breaks, NUL among them.
bool isBinary(char c)
{
    return uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r';
}

// A line of ini text and what it is.
struct TextLine
{
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    int start = 0; // the line's bytes, without its break
    int end = 0;
    // A section header: whether it opens General. A key line: whether the
    // key is one of General's.
    bool general = false;
    QString key; // with its group: "Other/Key" in another section
    int valueStart = 0; // the value's bytes, without the blanks around them
    int valueEnd = 0;
    QByteArray value; // as written, quotes and escapes unresolved
};

// The lines of text (without a byte order mark), in order; false when the
// text is not in ini form: a section header left open, a quote or escape
// left open at its end (nothing could follow it), or bytes that are no
// text. A line without '=' (a comment of another kind, a stray word) is
// no key and is passed over, as Windows' ini readers do.
bool scan(const QByteArray &text, QVector<TextLine> *lines)
{
    bool wellFormed = std::find_if(text.cbegin(), text.cend(), isBinary) == text.cend();
    QString group; // keys before any section belong to no group
    int pos = 0;
    while (pos < text.size()) {
        TextLine scanned;
        scanned.start = pos;
        const ScannedLine next = nextLine(text, &pos);
        const QByteArray &line = next.text;
        scanned.end = next.end;
        wellFormed &= !next.open;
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
            scanned.kind = TextLine::Kind::Section;
            scanned.general = group.isEmpty();
            lines->append(scanned);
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
            lines->append(scanned);
            continue;
        }
        int keyEnd = equals;
        while (keyEnd > 0 && isBlank(line.at(keyEnd - 1)))
            --keyEnd;
        int valueStart = equals + 1;
        while (valueStart < line.size() && isBlank(line.at(valueStart)))
            ++valueStart;
        int valueEnd = line.size();
        while (valueEnd > valueStart && isBlank(line.at(valueEnd - 1)))
            --valueEnd;
        scanned.kind = TextLine::Kind::Key;
        // Compared as it stands: "/Fps" or "Other/Fps" is not the key Fps.
        scanned.key = group + unescapedKey(line.left(keyEnd));
        scanned.general = !scanned.key.contains(QLatin1Char('/'));
        scanned.valueStart = next.textStart + valueStart;
        scanned.valueEnd = next.textStart + valueEnd;
        scanned.value = line.mid(equals + 1);
        lines->append(scanned);
    }
    return wellFormed;
}

} // namespace

QString IniText::lookupKey(const QString &key, KeyCase keyCase)
{
    return keyCase == KeyCase::Insensitive ? key.toLower() : key;
}

IniText::Entries IniText::entries(const QByteArray &encoded, KeyCase keyCase, bool *wellFormed)
{
    bool valid = true;
    const QByteArray text = withoutByteOrderMark(encoded, &valid);
    QVector<TextLine> lines;
    valid &= scan(text, &lines);
    if (wellFormed)
        *wellFormed = valid;
    Entries found;
    for (const TextLine &line : qAsConst(lines)) {
        if (line.kind == TextLine::Kind::Key && line.general)
            found.append({ lookupKey(line.key, keyCase), valueText(line.value) });
    }
    return found;
}

bool IniText::parse(const QByteArray &text, Values *values, KeyCase keyCase)
{
    bool wellFormed = true;
    const Entries found = entries(text, keyCase, &wellFormed);
    if (values) {
        // The first line of a key counts, as in Windows' ini readers.
        for (const auto &entry : found) {
            if (!values->contains(entry.first))
                values->insert(entry.first, entry.second);
        }
    }
    return wellFormed;
}

QByteArray IniText::format(const Entries &entries, LineEnd lineEnd)
{
    return rewrite(QByteArray(), entries, lineEnd);
}

QByteArray IniText::rewrite(const QByteArray &encoded, const Entries &entries, LineEnd lineEnd, KeyCase keyCase)
{
    const QByteArray end = lineEnd == LineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    bool valid = true;
    const QByteArray text = withoutByteOrderMark(encoded, &valid);
    QVector<TextLine> lines;
    scan(text, &lines);

    // Each entry's value goes into the first line of its key; the others
    // follow the last line of General.
    QMap<int, QByteArray> newValues; // by line
    Entries missing;
    for (const auto &entry : entries) {
        const QString key = lookupKey(entry.first, keyCase);
        const auto first = std::find_if(lines.cbegin(), lines.cend(), [&](const TextLine &line) {
            return line.kind == TextLine::Kind::Key && line.general && lookupKey(line.key, keyCase) == key;
        });
        if (first == lines.cend())
            missing.append(entry);
        else
            newValues.insert(int(first - lines.cbegin()), entry.second.toUtf8());
    }
    int lastOfGeneral = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).kind != TextLine::Kind::Other && lines.at(i).general)
            lastOfGeneral = i;
    }
    QByteArray added = lastOfGeneral < 0 && !missing.isEmpty() ? "[General]" + end : QByteArray();
    for (const auto &entry : qAsConst(missing))
        added += entry.first.toUtf8() + '=' + entry.second.toUtf8() + end;

    QByteArray result;
    result.reserve(text.size() + added.size() + lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const TextLine &line = lines.at(i);
        if (newValues.contains(i))
            result += text.mid(line.start, line.valueStart - line.start) + newValues.value(i)
                + text.mid(line.valueEnd, line.end - line.valueEnd);
        else
            result += text.mid(line.start, line.end - line.start);
        result += end;
        if (i == lastOfGeneral)
            result += added;
    }
    if (lastOfGeneral < 0)
        result += added;
    return result;
}
