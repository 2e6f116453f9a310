// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

// A palette colour written as text, on the command line or in the settings
// file: "#rgb", "#rrggbb", the six digits alone (a shell takes a word that
// starts with "#" for a comment) or a colour name of SVG's, in any letter
// case. Nothing else: the toolkit's parser would also take "#aarrggbb" (a
// colour with alpha, which no frame shows), 9 and 12 digits (read with the
// low digits of each part dropped) and "transparent" (black here), none of
// which means what its writer meant.
class ColorName
{
public:
    // The colour text names, opaque; an invalid colour where it names none.
    static QColor parse(const QString &text);
    // The forms parse takes, for messages.
    static QString forms();
};
