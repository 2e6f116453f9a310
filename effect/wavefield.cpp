// SPDX-License-Identifier: MIT
#include "wavefield.h"

#include "rowkernelchoice.h"

#include <algorithm>
#include <cmath>

namespace {

// Each constant as the 32-bit float the formulas use, widened to double.
const double kIndexScale = double(WaveConstants::IndexScale);
const double kWaveFactor = double(5e-6f);
const double kRingFactor = double(0.1f);
const double kPaletteFactor = double(0.166667f);   // not 1/6
const double kCentreSpeed = double(0.075f);
const double kTimeScale = double(0.15f);
const double kThird = double(0.333333f);           // not 1/3

} // namespace

WaveField::WaveField() = default;

WaveField::~WaveField() = default;

QColor WaveField::blendColors(const QColor &from, const QColor &to, const int &pos, const int &count)
{
    if (pos <= 0)
        return from;
    if (pos >= count)
        return to;
    int r1, g1, b1, r2, g2, b2;
    from.getRgb(&r1, &g1, &b1);
    to.getRgb(&r2, &g2, &b2);
    return QColor(r1 + ((r2 - r1) * pos) / count,
                  g1 + ((g2 - g1) * pos) / count,
                  b1 + ((b2 - b1) * pos) / count);
}

QColor WaveField::gradientColor(const QColor &c1, const QColor &c2, const QColor &c3,
                                const int &pos, const int &count)
{
    const int half = count / 2;
    if (pos < half)
        return blendColors(c1, c2, pos, half);
    return blendColors(c2, c3, pos - half, count - half);
}

void WaveField::resize(int width, int height, const QColor &c1, const QColor &c2, const QColor &c3)
{
    _pPalette.reset();
    _pColumnDist.reset();
    _pColumnWave.reset();
    _pColumnX.reset();
    _pRowY.reset();
    _pColumnToDistinct.reset();
    _pDistinctColumn.reset();
    _pDistinctRing.reset();
    _pDistinctBase.reset();
    _pDistinctBaseFloat.reset();
    _iDistinct = 0;
    _iWidth = std::max(width, 0);
    _iHeight = std::max(height, 0);
    _fPaletteScale = _fWaveScale = _fRingScale = 0.0f;
    if (_iWidth == 0 || _iHeight == 0)
        return;

    const int w = _iWidth;
    _fPaletteScale = float((w - 1) * kPaletteFactor);
    _fWaveScale = float(w * kWaveFactor);
    _fRingScale = float(w * kWaveFactor * kRingFactor);

    // The three waves sum to at most 6, so this is the largest index a pixel can take.
    const int maxIndex = int(6.0 * double(_fPaletteScale));
    const int paletteSize = std::max(w, maxIndex + 1);
    _pPalette.reset(new QRgb[paletteSize]);
    for (int i = 0; i < w; ++i)
        _pPalette[i] = gradientColor(c1, c2, c3, i, w).rgb();
    std::fill(_pPalette.get() + w, _pPalette.get() + paletteSize, _pPalette[w - 1]);

    _pColumnDist.reset(new float[w]);
    _pColumnWave.reset(new float[w]);
    _pColumnX.reset(new float[w]);
    for (int i = 0; i < w; ++i) {
        const int q = int((qint64(i) * CoordinateRange) / w);
        _pColumnX[i] = float(q);
        _pColumnWave[i] = _tables.sinTable()[tableIndex(q * double(_fWaveScale))];
    }
    _pRowY.reset(new float[_iHeight]);
    for (int y = 0; y < _iHeight; ++y)
        _pRowY[y] = float((qint64(y) * CoordinateRange) / w);

    _iDistinct = std::min(w, int(CoordinateRange));
    // Whole vectors past the last coordinate: distance 0 and base 3 keep
    // their (unused) pixels inside the tables.
    const int padded = (_iDistinct + RowKernels::Padding - 1) / RowKernels::Padding * RowKernels::Padding;
    _pDistinctColumn.reset(new int[_iDistinct]);
    _pDistinctRing.reset(new double[padded]());
    _pDistinctBase.reset(new double[padded]);
    std::fill(_pDistinctBase.get(), _pDistinctBase.get() + padded, 3.0);
    _pDistinctBaseFloat.reset(new float[padded]);
    if (w > CoordinateRange) {
        // Every coordinate occurs; the distinct columns are numbered by it.
        _pColumnToDistinct.reset(new int[w]);
        for (int i = w - 1; i >= 0; --i) {
            const int q = int(_pColumnX[i]);
            _pColumnToDistinct[i] = q;
            _pDistinctColumn[q] = i;
        }
    } else {
        // Every column has a coordinate of its own.
        for (int i = 0; i < w; ++i)
            _pDistinctColumn[i] = i;
    }
    for (int q = 0; q < _iDistinct; ++q)
        _pDistinctBase[q] = 3.0 + double(_pColumnWave[_pDistinctColumn[q]]);
    for (int q = 0; q < padded; ++q)
        _pDistinctBaseFloat[q] = float(_pDistinctBase[q]);
}

void WaveField::columnStep(const int &time)
{
    if (!_pColumnDist)
        return;
    const double centre = (1.5 + _tables.sinTable()[tableIndex(time * kCentreSpeed)]) * double(_fPaletteScale);
    for (int i = 0; i < _iWidth; ++i) {
        const double dx = double(_pColumnX[i]) + centre;
        _pColumnDist[i] = float(dx * dx);
    }
    // The product is the one every pixel of the column would form first;
    // taking it once per frame changes no rounding.
    _dMaxRing = 0.0;
    for (int q = 0; q < _iDistinct; ++q) {
        _pDistinctRing[q] = double(_pColumnDist[_pDistinctColumn[q]]) * double(_fRingScale);
        _dMaxRing = std::max(_dMaxRing, _pDistinctRing[q]);
    }
}

bool WaveField::anglesFit32Bits(double ring, double time) const
{
    // Every pixel of the row has a distance from 0 to _dMaxRing, and each
    // step from distance to scaled angle keeps the order, so the two ends
    // bound every angle the row takes exactly.
    const float lowest = float(ring);
    const float highest = float(_dMaxRing + ring);
    const double low = (double(fastSqrt(lowest)) + time) * kIndexScale;
    const double high = (double(fastSqrt(highest)) + time) * kIndexScale;
    return low > -2147483648.0 && high < 2147483648.0;
}

int WaveField::renderRows(const int &time, const int &first, const int &end,
                          uchar *bits, int bytesPerLine) const
{
    const double t = time * kTimeScale;
    const double c = _tables.cosTable()[tableIndex(t * kThird)];
    const float rowFrequency = float(c * double(_fWaveScale));
    const float centreOffset = float((c - 1.0) * double(_fPaletteScale));
    const float tf = float(t);
    if (first >= end || !bits || _iWidth == 0)
        return 0;

    const int from = std::max(first, 0);
    const int to = std::min(end, _iHeight);
    const RowKernelChoice::Id kernel = RowKernelChoice::selected();
    const RowKernels::RenderFunction render = RowKernelChoice::render(kernel);
    const RowKernels::SpreadFunction spread = RowKernelChoice::spread(kernel);
    const bool checkAngles = RowKernelChoice::truncatesTo32Bits(kernel);
    RowSpan row = { _pDistinctRing.get(), _pDistinctBase.get(), _pDistinctBaseFloat.get(), _tables.sinTable(), _tables.sineSlices(),
                    _pPalette.get(), _iDistinct, double(_fPaletteScale), 0.0, 0.0, double(tf) };
    int recomputed = 0;
    // The distinct pixels of the latest row; rows that share its coordinate
    // are spread from it again rather than copied from the image, which the
    // kernels write past the caches.
    QRgb distinct[CoordinateRange + RowKernels::Padding];
    std::fill(distinct + _iDistinct, std::end(distinct), 0u); // read whole by a spread
    for (int y = from; y < to; ++y) {
        if (y == from || _pRowY[y] != _pRowY[y - 1]) {
            const double rowY = _pRowY[y];
            const double dy = rowY + double(centreOffset);
            row.ring = double(_fRingScale) * (dy * dy) + 1.0;
            row.wave = _tables.sinTable()[tableIndex(double(rowFrequency) * rowY + double(tf))];
            const bool fast = !checkAngles || anglesFit32Bits(row.ring, row.time);
            // Up to CoordinateRange columns wide, every column and every row
            // has a coordinate of its own: the palette look-up writes the
            // scan line itself, with no spread after it (0.85x the time of
            // a frame at 1280x720).
            QRgb *out = _pColumnToDistinct ? distinct : reinterpret_cast<QRgb *>(bits + qptrdiff(y) * bytesPerLine);
            recomputed += (fast ? render : RowKernels::renderScalar)(row, out);
            if (!_pColumnToDistinct)
                continue;
        }
        QRgb *line = reinterpret_cast<QRgb *>(bits + qptrdiff(y) * bytesPerLine);
        spread(distinct, _pColumnToDistinct.get(), line, _iWidth);
    }
    RowKernelChoice::finish(kernel)();
    return recomputed;
}
