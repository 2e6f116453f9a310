// SPDX-License-Identifier: MIT
#include "screencheck.h"

#include "effect/referencefield.h"

namespace ScreenCheck {

// Checks screenshots against the colours and frames of the reference code. The set palette()
// builds is what outside() and inside() test pixels against, while count() and mask() look for one
// colour in an area and frameTime() searches for a whole matching frame. No state is kept between
// calls.
QSet<QRgb> palette(const QColor &c1, const QColor &c2, const QColor &c3, int width)
{
    QSet<QRgb> colours;
    // At width 5, half is 2: columns 0 and 1 blend c1 to c2 over 2 steps, columns 2 to 4 blend c2
    // to c3 over 3.
    const int half = width / 2;
    for (int i = 0; i < width; ++i)
        colours.insert(i < half ? Reference::blend(c1, c2, i, half)
                                 : Reference::blend(c2, c3, i - half, width - half));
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
    // Bits are numbered within the clipped area, not the one asked for: at a clipped width of 3,
    // the second row starts at bit 3.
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

int frameTime(const QImage &shot, int latest, const QColor &c1, const QColor &c2, const QColor &c3)
{
    // QImages of different formats never compare equal, hence one fixed format; a null shot stays
    // null and gives -1.
    const QImage wanted = shot.convertToFormat(QImage::Format_RGB32);
    if (wanted.isNull())
        return -1;
    const Reference::Field field;
    const int w = wanted.width();
    const QImage firstRow = wanted.copy(0, 0, w, 1);
    // Times are tried upwards, so the earliest match wins.
    for (int time = 0; time <= latest; ++time) {
        // A frame's first row depends only on its width: a cheap sieve.
        if (field.frame(w, 1, time, c1, c2, c3) == firstRow
            && field.frame(w, wanted.height(), time, c1, c2, c3) == wanted)
            return time;
    }
    return -1;
}

int inside(const QImage &image, const QSet<QRgb> &colours)
{
    return image.width() * image.height() - outside(image, colours);
}

} // namespace ScreenCheck
