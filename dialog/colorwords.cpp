// SPDX-License-Identifier: MIT
#include "colorwords.h"

#include <QColor>

namespace {

// Below this spread of the channels (of 1) a colour reads as a grey.
const qreal kGreyChroma = 0.08;
// Below this saturation a hue reads as muted.
const qreal kMutedSaturation = 0.35;

struct HueName
{
    int below; // degrees
    const char *name;
};

// Where each hue's name ends, around the circle from red.
const HueName kHues[] = {
    { 15, QT_TRANSLATE_NOOP("ColorWords", "red") },      { 45, QT_TRANSLATE_NOOP("ColorWords", "orange") },
    { 70, QT_TRANSLATE_NOOP("ColorWords", "yellow") },   { 165, QT_TRANSLATE_NOOP("ColorWords", "green") },
    { 195, QT_TRANSLATE_NOOP("ColorWords", "cyan") },    { 255, QT_TRANSLATE_NOOP("ColorWords", "blue") },
    { 285, QT_TRANSLATE_NOOP("ColorWords", "violet") },  { 345, QT_TRANSLATE_NOOP("ColorWords", "magenta") },
    { 360, QT_TRANSLATE_NOOP("ColorWords", "red") },
};

} // namespace

QString ColorWords::describe(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const qreal lightness = rgb.lightnessF();
    const qreal chroma = qMax(rgb.redF(), qMax(rgb.greenF(), rgb.blueF()))
                       - qMin(rgb.redF(), qMin(rgb.greenF(), rgb.blueF()));
    if (chroma < kGreyChroma) {
        if (lightness < 0.06)
            return tr("black");
        if (lightness > 0.96)
            return tr("white");
        if (lightness < 0.3)
            return tr("dark grey");
        if (lightness < 0.65)
            return tr("grey");
        return tr("light grey");
    }
    const int hue = qBound(0, rgb.hslHue(), 359);
    QString words;
    for (const HueName &name : kHues) {
        if (hue < name.below) {
            words = tr(name.name);
            break;
        }
    }
    if (rgb.hslSaturationF() < kMutedSaturation)
        words = tr("greyish %1").arg(words);
    if (lightness < 0.2)
        return tr("very dark %1").arg(words);
    if (lightness < 0.38)
        return tr("dark %1").arg(words);
    if (lightness > 0.85)
        return tr("very light %1").arg(words);
    if (lightness > 0.65)
        return tr("light %1").arg(words);
    return words;
}
