// SPDX-License-Identifier: MIT
#pragma once

#include "effect/qtlumivane.h"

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
    static constexpr int MinimumRate = 10;
    static constexpr int MaximumRate = 100;

    // problems (if given) receives one line per argument that was not used.
    static QtLumivane::Overrides parse(const QStringList &arguments, QStringList *problems = nullptr);

    // The 32-bit window handle of "/p <handle>" or "/c:<handle>", in
    // decimal as hosts write it: signed, or unsigned above 2147483647 (the
    // same handle either way). False for anything else, and for 0.
    static bool windowNumber(const QStringRef &text, std::int32_t *number);

private:
    enum class Option { Unknown, Color1, Color2, Color3, Rate, Fps };

    static Option option(const QString &name);
    static int rate(const QString &text);
};
