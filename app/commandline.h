// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

// The command line as it stands before the toolkit starts, read here and
// nowhere else: what a terminal asks for, the mode switch the application
// object will see, and the toolkit's own options the start-up must know of
// ("-platform", "-display") or take out ("-geometry" for the saver).
class CommandLine
{
public:
    CommandLine(int argc, char *argv[]);

    // The first argument as a terminal wrote it (empty when there is none).
    QString firstArgument() const;
    // The mode switch as the application object will see it (first argument
    // once the toolkit took its options), lower case; empty when there is
    // none. The one place the mode is read.
    QByteArray mode() const;
    // The value of "-platform name" or "-display name"; null when not given.
    const char *platform() const;
    const char *display() const;

    // Takes the toolkit's options that would place or size the first window
    // out of the command line (argc, argv as given to the constructor).
    static void dropGeometryOptions(int *argc, char *argv[]);
    // Takes out the toolkit's options that name a file it reads ("-stylesheet",
    // "-qwindowicon") where that file exists and is not a regular one: a
    // FIFO would hold the start for good, a device feed it without end.
    // Returns a line for each option taken out.
    static QStringList dropIrregularFiles(int *argc, char *argv[]);

private:
    static void dropValueOptions(int *argc, char *argv[], std::initializer_list<const char *> names);
    const char *valueOf(const char *option) const;

    int _iArgc;
    char **_ppArgv;
};
