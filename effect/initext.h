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
    // The [General] keys of ini text, read as the toolkit's ini reader
    // reads them; false when the text is not in ini form (a section header
    // left open), with what could be read still given. Text as editors
    // save it is read too: after a UTF-8 byte order mark, or UTF-16 of
    // either byte order with its mark (false when that is no valid UTF-16).
    static bool parse(const QByteArray &text, Values *values, KeyCase keyCase = NativeKeyCase);
    // The name under which parse gives the key key.
    static QString lookupKey(const QString &key, KeyCase keyCase = NativeKeyCase);
};
