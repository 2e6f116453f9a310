// SPDX-License-Identifier: MIT
#include "settingsfile.h"

#include "platform/inplacerewrite.h"
#include "platform/settingsplace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

// Loads and stores the ini settings file, leaving the text to IniText and the disk work to
// Platform. An object keeps no contents, just the native path and whether it is the per-user
// place, so read, write and replaceDamaged each begin with inspect, which looks at the file anew.
// write derives the entries from the values found there, merges them into the old text and passes
// the result to replace, which waits while another program holds the file. replaceDamaged is meant
// to follow a write that reported damage.
SettingsFile::SettingsFile(const QByteArray &nativePath)
    : _path(nativePath)
{
}

SettingsFile SettingsFile::besideExecutable(const char *name)
{
    const QByteArray folder = Platform::executableFolder();
    if (!folder.isEmpty())
        return SettingsFile(folder + name);
    // Where the platform gives no folder of its own, the toolkit's answer
    // names any folder (on Windows it comes from the wide system call).
    return SettingsFile(nativeName(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name)));
}

SettingsFile SettingsFile::perUser()
{
    const QByteArray folder = Platform::userConfigFolder();
    if (folder.isEmpty())
        return besideExecutable();
    SettingsFile file(folder + Platform::kUserSettingsFolder + "Lumivane.ini");
    // Set on this path alone; the fallback above leaves it as constructed. replace hands it to
    // Platform::replaceFile, and writeFailure picks its advice by it.
    file._perUser = true;
    return file;
}

QByteArray SettingsFile::nativeName(const QString &path)
{
    return Platform::nativeFileName(path);
}

QString SettingsFile::path() const
{
    return Platform::fileNameText(_path);
}

bool SettingsFile::read(Values *values, QString *problem, bool *unreadable) const
{
    values->clear();
    QByteArray contents;
    const Kind kind = inspect(&contents);
    // These two kinds mean the contents are unknown, not bad. Settings::load then makes later
    // saves fail, while for the other kinds the next write inspects the file again.
    if (unreadable)
        *unreadable = kind == Kind::Unreadable || kind == Kind::NoHandles;
    const IniText::Reading reading = kind == Kind::Regular ? IniText::read(contents) : IniText::Reading();
    // A missing file gets an empty text from kindText, so the result is false with an empty
    // problem: that is how a caller tells no file from a faulty one.
    const QString why = kind == Kind::Regular ? notSettingsText(reading) : kindText(kind);
    if (kind != Kind::Regular || !why.isEmpty()) {
        if (problem)
            *problem = why;
        return false;
    }
    *values = reading.values();
    return true;
}

QString SettingsFile::valueOf(const Values &values, const QString &key)
{
    const auto found = values.constFind(IniText::lookupKey(key));
    if (found == values.cend())
        return QString();
    // Present but empty is not absent.
    return found->isNull() ? QString(QLatin1String("")) : *found;
}

QString SettingsFile::notReadText(const QString &problem)
{
    return tr("When the settings were opened: %1\n\nThe settings shown are therefore the defaults, not the "
              "file's, and are not saved over it. Choose Cancel, and open the settings again once the file "
              "can be read.")
        .arg(problem);
}

bool SettingsFile::write(const Entries &entries, QString *errorText, bool *damaged) const
{
    return write([&entries](const Values &) { return entries; }, errorText, damaged);
}

bool SettingsFile::write(const EntriesFor &entriesFor, QString *errorText, bool *damaged) const
{
    QByteArray old;
    const Kind kind = inspect(&old);
    const IniText::Reading reading = kind == Kind::Regular ? IniText::read(old) : IniText::Reading();
    QString problem = kind == Kind::Regular ? notSettingsText(reading) : kind == Kind::Missing ? QString() : kindText(kind);
    if (damaged)
        *damaged = kind == Kind::Regular && isDamaged(old);
    // The file's own lines are kept around the entries.
    const Entries entries = entriesFor(problem.isEmpty() ? reading.values() : Values());
    // rewrite drops a byte order mark and ends every line alike, so the comparison below can
    // differ with no value changed: with LF ends, a last line "Fps=25" without a break becomes
    // "Fps=25\n" and is written.
    const QByteArray contents = kind == Kind::Regular ? IniText::rewrite(old, entries) : IniText::format(entries);
    if (problem.isEmpty() && contents.size() > MaximumSize)
        problem = tr("With the settings in it the file would be larger than %1 KiB, too large for a settings file; "
                     "it is not replaced.").arg(MaximumSize / 1024);
    // Nothing to change: the file stays as it is, untouched.
    if (problem.isEmpty() && kind == Kind::Regular && contents == old)
        return true;
    if (problem.isEmpty() && replace(_path, contents, &problem))
        return true;
    if (errorText)
        *errorText = problem;
    return false;
}

bool SettingsFile::isDamaged(const QByteArray &contents)
{
    // all_of is true for no bytes, hence the first test: an empty file is ordinary settings text
    // without keys, and write fills it.
    return !contents.isEmpty() && std::all_of(contents.cbegin(), contents.cend(), [](char c) { return c == '\0'; });
}

bool SettingsFile::replaceDamaged(const Entries &entries, QString *errorText) const
{
    QByteArray old;
    // Looked at again because the file may have changed since write reported the damage; settings
    // put there meanwhile must not be overwritten.
    if (inspect(&old) != Kind::Regular || !isDamaged(old)) {
        if (errorText)
            *errorText = tr("The file is no longer the damaged one; it is not replaced.");
        return false;
    }
    QByteArray aside = _path + ".damaged";
    QByteArray unused;
    // Any kind but Missing counts as taken, even an unreadable one, so no name in use is chosen:
    // with ".damaged" present the next tries are ".damaged-2" and ".damaged-3".
    for (int n = 2; Platform::readSmallFile(aside, MaximumSize, &unused) != Kind::Missing; ++n)
        aside = _path + ".damaged-" + QByteArray::number(n);
    QString problem;
    // The order matters: || stops at the first failure, so the file itself is replaced only once
    // its old bytes are stored under the other name.
    if (!replace(aside, old, &problem) || !replace(_path, IniText::format(entries), &problem)) {
        if (errorText)
            *errorText = problem;
        return false;
    }
    return true;
}

void SettingsFile::finishInterruptedSave() const
{
    QByteArray contents;
    if (Platform::readSmallFile(_path, MaximumSize, &contents) != Kind::Regular
        || !contents.endsWith(Platform::kRewritePad))
        return;
    QByteArray whole = contents;
    while (whole.endsWith(Platform::kRewritePad))
        whole.chop(1);
    // If what is left does not read as settings, the pads alone do not show a complete text, and
    // the file stays as it is.
    if (!IniText::read(whole).isSettings())
        return;
    Platform::WriteFailure failure;
    Platform::replaceFile(_path, whole, MaximumSize, false, &failure);
}

QString SettingsFile::notSettingsText(const IniText::Reading &reading)
{
    switch (reading.fault) {
    case IniText::Fault::None:
        return QString();
    case IniText::Fault::NotText:
        return tr("The existing file is not a settings file: line %1 holds bytes that are not text.")
            .arg(reading.faultLine);
    case IniText::Fault::OpenSection:
        return tr("The existing file is not a settings file: line %1 opens a section without its closing ']'.")
            .arg(reading.faultLine);
    case IniText::Fault::BadEncoding:
        break;
    }
    return tr("The existing file is not a settings file: it starts as UTF-16 text but is not valid UTF-16.");
}

SettingsFile::Kind SettingsFile::inspect(QByteArray *contents) const
{
    // Another program may hold the file open for a moment without sharing
    // it (virus scanners, backup and sync tools do): it is tried again for
    // a short while before it counts as unreadable.
    Kind kind = Platform::readSmallFile(_path, MaximumSize, contents);
    QElapsedTimer waiting;
    waiting.start();
    // Only Unreadable is retried; the other kinds return at once. The time is checked before each
    // sleep, so the wait can overrun by one pause and one read.
    while (kind == Kind::Unreadable && waiting.elapsed() < UnreadableWait) {
        QThread::msleep(UnreadableRetry);
        kind = Platform::readSmallFile(_path, MaximumSize, contents);
    }
    return kind;
}

bool SettingsFile::replace(const QByteArray &path, const QByteArray &contents, QString *errorText) const
{
    // Another program that holds the file (locks it, or keeps it open
    // without letting it be replaced) is waited for as the read waits, and
    // no longer.
    Platform::WriteFailure failure;
    QElapsedTimer waiting;
    waiting.start();
    while (!Platform::replaceFile(path, contents, MaximumSize, _perUser, &failure)) {
        // Only inUse is worth another try. explainFailure returns false in every case, so its
        // result serves as this method's.
        if (!failure.inUse || waiting.elapsed() >= UnreadableWait)
            return explainFailure(failure, errorText);
        QThread::msleep(UnreadableRetry);
        // Cleared so that nothing from this try shows up in the report on the next.
        failure = Platform::WriteFailure();
    }
    return true;
}

// The first cause that applies decides the text: in use, then another user's part of the path,
// then the general write failure. errorText must not be null here; write and replaceDamaged pass a
// local string and check their caller's pointer themselves.
bool SettingsFile::explainFailure(const Platform::WriteFailure &failure, QString *errorText) const
{
    if (failure.inUse) {
        *errorText = inUseText();
        return false;
    }
    if (!failure.othersPart.isEmpty()) {
        *errorText = tr("%1 belongs to another user (or is a link of theirs); running as root, the settings "
                        "are not written along it. Save them as the user whose settings they are.")
                         .arg(QDir::toNativeSeparators(failure.othersPart));
        return false;
    }
    QString reason = failure.reason;
    if (failure.readOnlyFile) {
        const QString file = QDir::toNativeSeparators(failure.file);
        reason = reason.isEmpty() ? tr("the file %1 is read-only").arg(file)
                                  : tr("the file %1 is read-only (%2)").arg(file, reason);
    }
    *errorText = writeFailure(failure.folder, reason, failure.denied);
    return false;
}

QString SettingsFile::kindText(Kind kind) const
{
    QString where, reason;
    if ((kind == Kind::NotRegular || kind == Kind::Unreadable) && Platform::pathFault(_path, &where, &reason))
        return tr("The settings file cannot be reached through %1: %2; it is neither read nor replaced.")
            .arg(QDir::toNativeSeparators(where), reason);
    switch (kind) {
    case Kind::NotRegular:
        return tr("Something other than a regular file has the settings file's name; "
                  "it is neither read nor replaced.");
    case Kind::TooLarge:
        return tr("The file is larger than %1 KiB, too large for a settings file; "
                  "it is neither read nor replaced.").arg(MaximumSize / 1024);
    case Kind::Unreadable:
        return tr("The file cannot be read.");
    case Kind::NoHandles:
        return tr("The program has no file handles left (too many files are open), so the file cannot be "
                  "opened.");
    case Kind::Missing:
    case Kind::Regular:
        break;
    }
    return QString();
}

QString SettingsFile::inUseText() const
{
    // The constant is in milliseconds and the division drops the remainder, so 2500 would read as
    // 2 seconds.
    return tr("Another program is using the file and did not let it go within %1 seconds; close that "
              "program, or wait, and try again.").arg(UnreadableWait / 1000);
}

QString SettingsFile::writeFailure(const QString &folder, const QString &reason, bool denied) const
{
    // Both texts go in with one arg call, so a folder name holding "%2" is not taken for the
    // second placeholder.
    const QString failure = tr("Writing in the folder %1 failed: %2.").arg(QDir::toNativeSeparators(folder), reason);
    if (!denied)
        return failure;
    return failure + QLatin1Char(' ')
        + (_perUser ? tr("Your settings are kept in this folder, so it and the file in it must be writable by you.")
                    : tr("The settings are kept beside the program, so this folder and the file in it must be writable."));
}
