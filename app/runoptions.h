// SPDX-License-Identifier: MIT
#pragma once

#include "settings/settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The options saver and preview mode take after their own arguments, as
// xscreensaver's settings page writes them:
//   --color1 C, --color2 C, --color3 C   a colour: #rgb, #rrggbb, rrggbb or a name
//   --rate N                             frames a second, 10 to 100
//   --fps                                start with the statistics shown
// Each may also be spelt with one dash or as --name=value. They replace the
// settings file's values for the run only. A bad value, a missing value or
// an unknown option is one problem line; the file's value stays.
class RunOptions
{
public:
    // problems (if given) receives one line per argument that was not used.
    static Settings::Overrides parse(const QStringList &arguments, QStringList *problems = nullptr);

    // The 32-bit window handle of "/p <handle>" or "/c:<handle>", in
    // decimal as hosts write it: signed, or unsigned above 2147483647 (the
    // same handle either way). False for anything else, and for 0.
    static bool windowNumber(const QStringRef &text, std::int32_t *number);

    // What a first argument asks a terminal for: -h, -help or --help the
    // modes and options, --version the version. Any other argument asks for
    // nothing. Every program of ours answers these spellings, and prints
    // the same versionText().
    enum class Request { None, Help, Version };
    static Request request(const QString &firstArgument);
    static QString helpText();
    static QString versionText();
    // Prints on stdout what the first argument asks for; false when it asks
    // for nothing.
    static bool answer(const QString &firstArgument);

private:
    enum class Option { Unknown, Color1, Color2, Color3, Rate, Fps };

    static Option option(const QString &name);
    static int rate(const QString &text);
};
