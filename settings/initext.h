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
    // The [General] keys of ini text, read as the toolkit's ini reader reads
    // them, except that the first line of a key counts, as in Windows' ini
    // readers. False when the text is no settings file: a section header
    // left open, or bytes that are not text (NUL and the other control
    // characters but blanks and line breaks); what could be read is still
    // given. A line without '=' is passed over. Text as editors save it is
    // read too: after a UTF-8 byte order mark, or UTF-16 of either byte
    // order with its mark (false when that is no valid UTF-16).
    static bool parse(const QByteArray &text, Values *values, KeyCase keyCase = NativeKeyCase);
    // Every line of a [General] key in text, in order, as parse reads them
    // (keys in the form of lookupKey); wellFormed (if given) as parse returns.
    static Entries entries(const QByteArray &text, KeyCase keyCase = NativeKeyCase, bool *wellFormed = nullptr);
    // The name under which parse gives the key key.
    static QString lookupKey(const QString &key, KeyCase keyCase = NativeKeyCase);
};
