// SPDX-License-Identifier: MIT
#pragma once

#include "waveconstants.h"
#include "wavetables.h"

#include <QColor>
#include <QRgb>

#include <memory>

// The numeric core of the wave field: palette, per-column and per-row
// terms, and the row renderer, over the tables of WaveTables. It knows
// nothing of widgets, so the effect widget, the tests and the command-line tools all
// drive this very same code.
//
// Every constant is used with the value it has as a 32-bit float; arithmetic
// between float stores is done in double precision. The file is compiled
// without FMA contraction, so frames are reproducible bit for bit.
class WaveField
{
public:
    static constexpr int TableSize = WaveTables::TableSize;
    static constexpr int CoordinateRange = WaveConstants::CoordinateRange;

    WaveField();
    ~WaveField();
    WaveField(const WaveField &) = delete;
    WaveField &operator=(const WaveField &) = delete;

    static int tableIndex(double angle) { return WaveTables::tableIndex(angle); }
    static float fastSqrt(float value) { return WaveTables::fastSqrt(value); }

    static QColor blendColors(const QColor &from, const QColor &to, const int &pos, const int &count);
    static QColor gradientColor(const QColor &c1, const QColor &c2, const QColor &c3,
                                const int &pos, const int &count);

    // Sizing step: scales, palette and coordinate arrays for a w x h image.
    // An empty size leaves everything empty; nothing is divided by zero.
    void resize(int width, int height, const QColor &c1, const QColor &c2, const QColor &c3);
    // Per-frame column step for frame time t.
    void columnStep(const int &time);
    // Renders rows first..end-1 of an image whose row 0 starts at bits.
    // Thread-safe for disjoint row ranges once resize() and columnStep() are
    // done. Returns how many distinct pixels the row kernel's exactness
    // guard recomputed the plain way.
    int renderRows(const int &time, const int &first, const int &end,
                    uchar *bits, int bytesPerLine) const;

    int width() const { return _iWidth; }
    int height() const { return _iHeight; }
    float waveScale() const { return _fWaveScale; }
    float paletteScale() const { return _fPaletteScale; }
    const float *cosTable() const { return _tables.cosTable(); }
    const float *sinTable() const { return _tables.sinTable(); }
    const float *sineSlices() const { return _tables.sineSlices(); }
    const QRgb *palette() const { return _pPalette.get(); }
    const float *columnX() const { return _pColumnX.get(); }
    const float *rowY() const { return _pRowY.get(); }
    // The distinct column each column's pixel is spread from, or null where
    // every column has a coordinate of its own (widths up to 1500).
    const int *columnToDistinct() const { return _pColumnToDistinct.get(); }

private:
    bool anglesFit32Bits(double ring, double time) const;

    WaveTables _tables;
    int _iWidth = 0;
    int _iHeight = 0;
    float _fWaveScale = 0.0f;
    float _fRingScale = 0.0f;
    float _fPaletteScale = 0.0f;
    // The palette has _iWidth entries, followed by copies of the last one up
    // to the largest index the sum of the three waves can reach, so a pixel
    // never reads outside it whatever the width.
    std::unique_ptr<QRgb[]> _pPalette;
    std::unique_ptr<float[]> _pColumnDist;
    std::unique_ptr<float[]> _pColumnWave;
    std::unique_ptr<float[]> _pColumnX;
    std::unique_ptr<float[]> _pRowY;

    // Columns that share a coordinate give identical pixels. Above
    // CoordinateRange columns every coordinate 0..1499 occurs, so the row is
    // computed once per coordinate and spread by _pColumnToDistinct. The row
    // kernels read the distinct columns' terms from arrays padded to whole
    // vectors.
    int _iDistinct = 0;
    std::unique_ptr<int[]> _pColumnToDistinct; // coordinate of each column (width > 1500)
    std::unique_ptr<int[]> _pDistinctColumn; // first column of each coordinate
    std::unique_ptr<double[]> _pDistinctRing; // column distance times ring scale, per frame
    std::unique_ptr<double[]> _pDistinctBase; // 3 + column wave per coordinate
    std::unique_ptr<float[]> _pDistinctBaseFloat; // the same rounded to float
    double _dMaxRing = 0.0;                  // the largest of _pDistinctRing this frame
};
