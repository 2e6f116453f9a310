// SPDX-License-Identifier: MIT
#include "screencheck.h"

namespace ScreenCheck {

namespace {

// One channel blended from a to b at pos of count, truncating toward zero.
int blend(int a, int b, int pos, int count)
{
    return a + ((b - a) * pos) / count;
}

QRgb blendColours(const QColor &from, const QColor &to, int pos, int count)
{
    if (pos <= 0)
        return from.rgb();
    if (pos >= count)
        return to.rgb();
    return qRgb(blend(from.red(), to.red(), pos, count), blend(from.green(), to.green(), pos, count),
                blend(from.blue(), to.blue(), pos, count));
}

} // namespace

QSet<QRgb> palette(const QColor &c1, const QColor &c2, const QColor &c3, int width)
{
    QSet<QRgb> colours;
    const int half = width / 2;
    for (int i = 0; i < width; ++i)
        colours.insert(i < half ? blendColours(c1, c2, i, half) : blendColours(c2, c3, i - half, width - half));
    return colours;
}

int count(const QImage &image, const QRect &area, QRgb colour)
{
    const QRect clipped = area & image.rect();
    int n = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    }
    return n;
}

QBitArray mask(const QImage &image, const QRect &area, QRgb colour)
{
    const QRect clipped = area & image.rect();
    QBitArray bits(clipped.width() * clipped.height());
    int i = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            bits.setBit(i++, (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff));
    }
    return bits;
}

int outside(const QImage &image, const QSet<QRgb> &colours)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += !colours.contains(image.pixel(x, y));
    }
    return n;
}

int inside(const QImage &image, const QSet<QRgb> &colours)
{
    return image.width() * image.height() - outside(image, colours);
}

} // namespace ScreenCheck
