// SPDX-License-Identifier: MIT
#pragma once

#include "platform/textconventions.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// Ini text in the toolkit's form ("[General]", then key=value lines), as
// bytes in memory: what the settings file holds, without the file.
class IniText
{
public:
    using Values = QMap<QString, QString>;
    using Entries = QVector<QPair<QString, QString>>;

    // Either line end is read on every platform; written, a file takes the
    // one its platform's editors expect (Notepad before Windows 10 shows a
    // file without carriage returns as one line).
    enum class LineEnd { Lf, CrLf };
    static constexpr LineEnd NativeLineEnd = Platform::kCrLfLineEnds ? LineEnd::CrLf : LineEnd::Lf;

    // Keys compare as the toolkit's and the system's do: regardless of
    // letter case on Windows, exactly elsewhere. Read without regard to
    // case, keys are given in lower case (see lookupKey).
    enum class KeyCase { Sensitive, Insensitive };
    static constexpr KeyCase NativeKeyCase = Platform::kKeysIgnoreCase ? KeyCase::Insensitive : KeyCase::Sensitive;

    // Exactly these entries, in order, under [General]: UTF-8 without a
    // byte order mark.
    static QByteArray format(const Entries &entries, LineEnd lineEnd = NativeLineEnd);
    // text with these entries set: each value replaces the value on the
    // first line of its key in [General], and keys without one are added
    // after General's last line (under a new "[General]" at the end where
    // there is none). Every other line, comments, other keys and sections
    // included, is kept byte for byte; the text comes out as format's does,
    // UTF-8 without a byte order mark and with lineEnd after every line.
    static QByteArray rewrite(const QByteArray &text, const Entries &entries, LineEnd lineEnd = NativeLineEnd,
                              KeyCase keyCase = NativeKeyCase);
    // Why text is no settings file.
    enum class Fault {
        None,
        NotText, // bytes no editor puts in text: NUL and the other control characters
        OpenSection, // a section header without its ']'
        BadEncoding, // after a UTF-16 byte order mark, no valid UTF-16
    };
    // Ini text as read: every line of a [General] key, and the first fault.
    struct Reading
    {
        Entries entries; // in order, keys in the form of lookupKey
        Fault fault = Fault::None;
        int faultLine = 0; // from 1; 0 where the fault has no line
        bool isSettings() const { return fault == Fault::None; }
        // The value of each key: its first line counts.
        Values values() const;
    };
    // The [General] keys of ini text, read as Windows' ini readers read
    // them: a line ends at its line break, a line that starts with ';' or
    // holds no '=' is passed over, the first line of a key counts, quotes
    // and backslashes are characters. A value ends at a ';' comment and
    // loses the blanks around it; one quoted as a whole is what lies
    // between its quotes. Text as editors save it is read too: after a
    // UTF-8 byte order mark, or UTF-16 of either byte order with its mark.
    // A faulty text is still read as far as it goes.
    static Reading read(const QByteArray &text, KeyCase keyCase = NativeKeyCase);
    // read's values, and whether the text is a settings file.
    static bool parse(const QByteArray &text, Values *values, KeyCase keyCase = NativeKeyCase);
    // read's entries, and whether the text is a settings file.
    static Entries entries(const QByteArray &text, KeyCase keyCase = NativeKeyCase, bool *wellFormed = nullptr);
    // The name under which parse gives the key key.
    static QString lookupKey(const QString &key, KeyCase keyCase = NativeKeyCase);
};
