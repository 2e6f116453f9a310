// SPDX-License-Identifier: MIT
#include "colorwords.h"

#include <QColor>

namespace {

// Below this spread of the channels (of 1) a colour reads as a grey.
const qreal kGreyChroma = 0.08;
// Below this saturation a hue reads as muted.
const qreal kMutedSaturation = 0.35;
// Below this lightness a colour reads as near black, but a spread of the
// channels this large still shows its hue.
const qreal kNearBlackLightness = 0.1;
const qreal kNearBlackChroma = 0.04;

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

// What is measured of a colour to name it.
struct Measure
{
    int hue;           // 0 to 359
    qreal lightness;   // HSL, 0 to 1
    qreal saturation;  // HSL
    qreal vivid;       // HSV saturation: the spread over the strongest channel
    qreal chroma;      // the spread of the channels
};

bool inHues(int hue, int from, int below)
{
    return from <= below ? hue >= from && hue < below : hue >= from || hue < below;
}

// The names people give whole families of colours across hues and
// lightness (a dark orange is brown, a light red pink); empty where none.
QString familyName(const Measure &m)
{
    // Reds with some grey in them, and dark oranges: brown.
    const bool reddish = inHues(m.hue, 345, 15);
    const bool orangeish = inHues(m.hue, 15, 45);
    if ((reddish && m.lightness >= 0.15 && m.lightness < 0.45 && m.vivid >= 0.4 && m.vivid < 0.8)
        || (orangeish && m.lightness < 0.4 && m.vivid >= 0.4))
        return m.lightness < 0.2 ? ColorWords::tr("dark brown") : ColorWords::tr("brown");
    if (orangeish && m.lightness < 0.4)
        return ColorWords::tr("greyish brown");
    // Pale yellows and oranges with little colour: beige; a little darker
    // and stronger: tan.
    if (inHues(m.hue, 25, 65) && m.lightness >= 0.8 && m.chroma < 0.3)
        return ColorWords::tr("beige");
    if (inHues(m.hue, 20, 50) && m.lightness >= 0.5 && m.lightness < 0.8 && m.saturation >= 0.2
        && m.saturation <= 0.65)
        return ColorWords::tr("tan");
    // Light reds and the reddest magentas: pink.
    if ((inHues(m.hue, 320, 10) && m.lightness >= 0.7) || (inHues(m.hue, 320, 345) && m.lightness >= 0.5))
        return m.lightness > 0.85 ? ColorWords::tr("light pink") : ColorWords::tr("pink");
    // A deep, strong blue: navy.
    if (inHues(m.hue, 225, 255) && m.lightness >= 0.1 && m.lightness < 0.3 && m.vivid >= 0.6)
        return ColorWords::tr("navy blue");
    return QString();
}

QString hueName(int hue)
{
    for (const HueName &name : kHues) {
        if (hue < name.below)
            return ColorWords::tr(name.name);
    }
    return QString();
}

QString greyName(qreal lightness)
{
    if (lightness < 0.06)
        return ColorWords::tr("black");
    if (lightness > 0.96)
        return ColorWords::tr("white");
    if (lightness < 0.3)
        return ColorWords::tr("dark grey");
    if (lightness < 0.65)
        return ColorWords::tr("grey");
    return ColorWords::tr("light grey");
}

} // namespace

QString ColorWords::describe(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const qreal strongest = qMax(rgb.redF(), qMax(rgb.greenF(), rgb.blueF()));
    Measure m;
    m.hue = qBound(0, rgb.hslHue(), 359);
    m.lightness = rgb.lightnessF();
    m.saturation = rgb.hslSaturationF();
    m.chroma = strongest - qMin(rgb.redF(), qMin(rgb.greenF(), rgb.blueF()));
    m.vivid = strongest > 0 ? m.chroma / strongest : 0;
    // So dark that only a tint shows: black, with the hue said where it
    // is plain.
    if (m.lightness < kNearBlackLightness && m.chroma >= kNearBlackChroma && m.vivid >= kMutedSaturation)
        return tr("near-black %1").arg(hueName(m.hue));
    if (m.chroma < kGreyChroma)
        return greyName(m.lightness);
    const QString family = familyName(m);
    if (!family.isEmpty())
        return family;
    QString words = hueName(m.hue);
    if (m.saturation < kMutedSaturation)
        words = tr("greyish %1").arg(words);
    if (m.lightness < 0.2)
        return tr("very dark %1").arg(words);
    if (m.lightness < 0.38)
        return tr("dark %1").arg(words);
    if (m.lightness > 0.85)
        return tr("very light %1").arg(words);
    if (m.lightness > 0.65)
        return tr("light %1").arg(words);
    return words;
}
