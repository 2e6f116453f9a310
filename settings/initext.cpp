// SPDX-License-Identifier: MIT
#include "initext.h"

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of ini text and where it lies. As in Windows' ini readers a
// line ends at its line break whatever it holds: quotes and backslashes
// are characters like any other.
struct ScannedLine
{
    QByteArray text; // leading blanks dropped
    int textStart = 0; // where text starts in the whole text
    int end = 0; // where the line's break (or the text) starts
};

// The line from pos on; pos moves past its break, CR LF counting as one.
ScannedLine nextLine(const QByteArray &text, int *pos)
{
    ScannedLine scanned;
    int i = *pos;
    while (i < text.size() && text.at(i) != '\n' && text.at(i) != '\r')
        ++i;
    int start = *pos;
    while (start < i && isBlank(text.at(start)))
        ++start;
    scanned.text = text.mid(start, i - start);
    scanned.textStart = start;
    scanned.end = i;
    const bool crLf = i + 1 < text.size() && text.at(i) == '\r' && text.at(i + 1) == '\n';
    *pos = i + (crLf ? 2 : 1);
    return scanned;
}

// Where a value written after '=' ends: a value quoted as a whole ends at
// its closing quote, any other at a ';' that starts a comment; blanks
// before that end are no part of it. from is the value's first byte.
int valueEnd(const QByteArray &line, int from)
{
    if (from < line.size() && line.at(from) == '"') {
        const int closing = line.indexOf('"', from + 1);
        if (closing > from)
            return closing + 1;
    }
    int end = line.indexOf(';', from);
    if (end < 0)
        end = line.size();
    while (end > from && isBlank(line.at(end - 1)))
        --end;
    return end;
}

// A value as text: bytes as Latin-1, the quotes of a value quoted as a
// whole dropped.
QString valueText(const QByteArray &value)
{
    const bool quoted = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
    return QString::fromLatin1(quoted ? value.mid(1, value.size() - 2) : value);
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
    QString key;
    int valueStart = 0; // the value's bytes, without blanks and comment
    int valueEnd = 0;
};

// The lines of text (without a byte order mark), in order, and the first
// line that makes it no settings file: a section header left open, or
// bytes that are no text. A line without '=' (a comment of any kind, a
// stray word) is no key and is passed over, as Windows' ini readers do.
void scan(const QByteArray &text, QVector<TextLine> *lines, IniText::Reading *reading)
{
    bool inGeneral = true; // keys before any section are General's
    int pos = 0;
    const auto fault = [&](IniText::Fault kind) {
        if (reading->fault == IniText::Fault::None) {
            reading->fault = kind;
            reading->faultLine = lines->size() + 1;
        }
    };
    while (pos < text.size()) {
        TextLine scanned;
        scanned.start = pos;
        const ScannedLine next = nextLine(text, &pos);
        const QByteArray &line = next.text;
        scanned.end = next.end;
        if (std::any_of(text.cbegin() + scanned.start, text.cbegin() + scanned.end, isBinary))
            fault(IniText::Fault::NotText);
        if (line.startsWith('[')) {
            // An unclosed header still names a section: the rest of its line.
            const int end = line.indexOf(']');
            if (end <= 0)
                fault(IniText::Fault::OpenSection);
            const QByteArray name = line.mid(1, end > 0 ? end - 1 : -1).trimmed();
            inGeneral = qstricmp(name.constData(), "general") == 0;
            scanned.kind = TextLine::Kind::Section;
            scanned.general = inGeneral;
            lines->append(scanned);
            continue;
        }
        const int equals = line.indexOf('=');
        // A line that starts with ';' is a comment even when it holds '='.
        if (equals < 0 || line.startsWith(';')) {
            lines->append(scanned);
            continue;
        }
        int keyEnd = equals;
        while (keyEnd > 0 && isBlank(line.at(keyEnd - 1)))
            --keyEnd;
        int valueStart = equals + 1;
        while (valueStart < line.size() && isBlank(line.at(valueStart)))
            ++valueStart;
        scanned.kind = TextLine::Kind::Key;
        scanned.key = QString::fromLatin1(line.left(keyEnd));
        scanned.general = inGeneral;
        scanned.valueStart = next.textStart + valueStart;
        scanned.valueEnd = next.textStart + valueEnd(line, valueStart);
        lines->append(scanned);
    }
}

} // namespace

QString IniText::lookupKey(const QString &key, KeyCase keyCase)
{
    return keyCase == KeyCase::Insensitive ? key.toLower() : key;
}

IniText::Values IniText::Reading::values() const
{
    Values values;
    // The first line of a key counts, as in Windows' ini readers.
    for (const auto &entry : entries) {
        if (!values.contains(entry.first))
            values.insert(entry.first, entry.second);
    }
    return values;
}

IniText::Reading IniText::read(const QByteArray &encoded, KeyCase keyCase)
{
    Reading reading;
    bool valid = true;
    const QByteArray text = withoutByteOrderMark(encoded, &valid);
    if (!valid)
        reading.fault = Fault::BadEncoding;
    QVector<TextLine> lines;
    scan(text, &lines, &reading);
    for (const TextLine &line : qAsConst(lines)) {
        if (line.kind == TextLine::Kind::Key && line.general)
            reading.entries.append({ lookupKey(line.key, keyCase),
                                     valueText(text.mid(line.valueStart, line.valueEnd - line.valueStart)) });
    }
    return reading;
}

IniText::Entries IniText::entries(const QByteArray &text, KeyCase keyCase, bool *wellFormed)
{
    Reading reading = read(text, keyCase);
    if (wellFormed)
        *wellFormed = reading.isSettings();
    return reading.entries;
}

bool IniText::parse(const QByteArray &text, Values *values, KeyCase keyCase)
{
    const Reading reading = read(text, keyCase);
    if (values)
        *values = reading.values();
    return reading.isSettings();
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
    Reading unused;
    scan(text, &lines, &unused);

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
