// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>

class QColor;

// A colour in plain words, for those who cannot see it: its hue and how
// light it is ("very dark blue", "light grey", "white"), or the name people
// give its family ("brown", "pink", "navy blue", "near-black blue").
class ColorWords
{
    Q_DECLARE_TR_FUNCTIONS(ColorWords)

public:
    static QString describe(const QColor &color);
};
