// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// The settings file beside the executable: a small ini file in the
// toolkit's form ("[General]", then key=value lines). Reading and writing
// touch a regular file only (a link to one is followed); anything else in
// its place, a file beyond MaximumSize or one that is not in ini form is
// never read whole, never waited on and never replaced.
class SettingsFile
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)

public:
    // The real file holds about 60 bytes.
    static constexpr qint64 MaximumSize = 64 * 1024;

    using Values = QMap<QString, QString>;
    using Entries = QVector<QPair<QString, QString>>;

    // The file named name in the real folder of the running executable,
    // whatever bytes that folder's name holds.
    static SettingsFile besideExecutable(const char *name = "Lumivane.ini");

    // nativePath as the system names it (bytes on POSIX systems).
    explicit SettingsFile(const QByteArray &nativePath);

    // For messages; a name that is not valid text shows replacement characters.
    QString path() const;

    // The keys of the file's [General] section as text. False, with the
    // values left empty, when there is no file or it is unusable;
    // problem (if given) then says why, and stays empty for a missing file.
    bool read(Values *values, QString *problem = nullptr) const;

    // Replaces the file with one holding exactly these entries, in order,
    // under [General]. Either the whole new file is in place and true is
    // returned, or the old file is left byte for byte as it was and
    // errorText (if given) says why.
    bool write(const Entries &entries, QString *errorText = nullptr) const;

    // The bytes write() stores for entries.
    static QByteArray format(const Entries &entries);
    // The [General] keys of ini text, read as the toolkit's ini reader
    // reads them; false when the text is not in ini form (a section header
    // left open), with what could be read still given.
    static bool parse(const QByteArray &text, Values *values);

private:
    enum class Kind { Missing, Regular, NotRegular, TooLarge, Unreadable };

    Kind inspect(QByteArray *contents) const;
    QString kindText(Kind kind) const;
    bool replace(const QByteArray &contents, QString *errorText) const;
    QString folderError() const;

    QByteArray _path;
};
