// SPDX-License-Identifier: MIT
#pragma once

#include <QBitArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSet>

// What the tests look for in screenshots.
namespace ScreenCheck {

// The colours a frame of the given width may contain: the palette's
// gradient from c1 through c2 (at the middle) toward c3, one entry per
// column, alpha 0xff.
QSet<QRgb> palette(const QColor &c1, const QColor &c2, const QColor &c3, int width);

// Pixels in the area of the given colour (alpha ignored).
int count(const QImage &image, const QRect &area, QRgb colour);

// Which pixels of the area have the colour, row by row.
QBitArray mask(const QImage &image, const QRect &area, QRgb colour);

// Pixels whose colour is not in the set.
int outside(const QImage &image, const QSet<QRgb> &colours);

// Pixels whose colour is in the set.
int inside(const QImage &image, const QSet<QRgb> &colours);

// The frame time, from 0 up to latest, whose frame of the shot's size in
// these colours is exactly the shot; -1 when none is.
int frameTime(const QImage &shot, int latest, const QColor &c1 = Qt::black, const QColor &c2 = Qt::blue,
              const QColor &c3 = Qt::white);

} // namespace ScreenCheck
