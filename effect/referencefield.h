// SPDX-License-Identifier: MIT
// A deliberately plain wave field, written from the formulas alone, for the
// tests to hold the engine's frames against and for the benchmark to measure
// the engine against. It shares nothing with the engine but the formula's
// numbers (waveconstants.h) and does no clever thing: every pixel is
// computed from scratch. Header only, and no part of the engine: whoever
// includes it builds it without FMA contraction.
#pragma once

#include "waveconstants.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Reference {

// Computes the colour of a wave pattern for a pixel and a time: three sine waves, one by row, one
// by column and one by a distance from a moving centre, add up to a position in a three-colour
// palette. Both renderers rest on the same table lookup, root estimate and colour blend, and on
// one pair of sine and cosine tables. One recomputes everything for each pixel into a new image;
// the other prepares per-size arrays at construction and writes into memory the caller owns.
inline int index(double angle)
{
    const double k = angle * double(WaveConstants::IndexScale);
    const long long truncated = static_cast<long long>(k); // toward zero
    long long wrapped = truncated % 1024;
    // The remainder keeps the sign of a negative angle: a k of -1.5 truncates to -1 and wraps to
    // 1023, so the result is a valid table position.
    if (wrapped < 0)
        wrapped += 1024;
    return int(wrapped);
}

// Estimates a root from the bits of the float: the shift halves the exponent, so 4.0 (0x40800000)
// becomes 0x20400000, and the bias lifts it back into range. It needs a positive v; the callers'
// 1.0 term keeps it so.
inline float fastSqrt(float v)
{
    std::int32_t n;
    std::memcpy(&n, &v, 4);
    n = (n >> 1) + WaveConstants::FastSqrtBias;
    float r;
    std::memcpy(&r, &n, 4);
    return r;
}

// Integer steps that truncate toward zero: from 0 to 255 at 1 of 4 gives 63, while 255 to 0 gives
// 192. The early returns also keep a count of zero away from the division.
inline QRgb blend(const QColor &from, const QColor &to, int pos, int count)
{
    if (pos <= 0)
        return from.rgb();
    if (pos >= count)
        return to.rgb();
    const int r = from.red() + ((to.red() - from.red()) * pos) / count;
    const int g = from.green() + ((to.green() - from.green()) * pos) / count;
    const int b = from.blue() + ((to.blue() - from.blue()) * pos) / count;
    return qRgb(r, g, b);
}

struct Field
{
    std::vector<float> cosTable = std::vector<float>(1024);
    std::vector<float> sinTable = std::vector<float>(1024);

    Field()
    {
        // 1024 steps of this size make about 6.2832, one full turn, so wrapping an index continues
        // the wave without a jump.
        const double step = double(0.0061359233f);
        for (int i = 0; i < 1024; ++i) {
            cosTable[i] = i == 0 ? 1.0f : float(std::cos(i * step));
            sinTable[i] = i == 0 ? 0.0f : float(std::sin(i * step));
        }
    }

    QImage frame(int w, int h, int time, const QColor &c1 = Qt::black,
                 const QColor &c2 = Qt::blue, const QColor &c3 = Qt::white) const
    {
        QImage image(w, h, QImage::Format_RGB32);
        // About a sixth of the last palette position: the sum below runs from 0 to 6, so the
        // product spans the palette.
        const float k3 = float((w - 1) * double(0.166667f));
        const float k1 = float(w * double(5e-6f));
        const float k2 = float(w * double(5e-6f) * double(0.1f));
        const int half = w / 2;

        const double p = (1.5 + sinTable[index(time * double(0.075f))]) * double(k3);
        const double t = time * double(0.15f);
        const double c = cosTable[index(t * double(0.333333f))];
        const float a = float(c * double(k1));
        const float b = float((c - 1) * double(k3));
        const float tf = float(t);

        for (int y = 0; y < h; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Rows are divided by the width too, which keeps the scale equal in both directions.
            const float rowY = float((y * WaveConstants::CoordinateRange) / w);
            const double s = sinTable[index(double(a) * double(rowY) + double(tf))];
            // Constant along the row, so it is formed once here; b moves between -2 * k3 and 0 as
            // the cosine swings.
            const double r = double(k2) * ((double(rowY) + double(b)) * (double(rowY) + double(b))) + 1.0;
            for (int x = 0; x < w; ++x) {
                const int q = (x * WaveConstants::CoordinateRange) / w;
                const float colX = float(q);
                const float wave = sinTable[index(double(q) * double(k1))];
                const float dist = float((double(colX) + p) * (double(colX) + p));
                const float v = float(double(dist) * double(k2) + r);
                const float root = fastSqrt(v);
                const double ring = sinTable[index(double(root) + double(tf))];
                // The order of additions and the double precision decide the rounding, and a
                // changed last bit can move a pixel to the neighbouring palette entry.
                int i = int((((3.0 + double(wave)) + s) + ring) * double(k3));
                // The scale is slightly more than a sixth, so a sum near 6 could otherwise pass
                // the last entry.
                if (i > w - 1)
                    i = w - 1;
                // With w = 5, half is 2: entries 0 and 1 run from c1 towards c2, and 2 to 4 from
                // c2 towards c3, ending at two thirds of the way.
                line[x] = i < half ? blend(c1, c2, i, half) : blend(c2, c3, i - half, w - half);
            }
        }
        return image;
    }
};

// The renderer's steps as one plain loop: the palette and the coordinate
// arrays once per size, the column distances once per frame, then every
// pixel on its own, with no shortcut. The benchmark measures the engine
// against this loop.
class PlainLoop
{
public:
    PlainLoop(int w, int h, const QColor &c1 = Qt::black, const QColor &c2 = Qt::blue,
              const QColor &c3 = Qt::white)
        : m_width(w), m_height(h), m_palette(size_t(w)), m_columnX(size_t(w)),
          m_columnWave(size_t(w)), m_columnDist(size_t(w)), m_rowY(size_t(h))
    {
        m_k3 = float((w - 1) * double(0.166667f));
        m_k1 = float(w * double(5e-6f));
        m_k2 = float(w * double(5e-6f) * double(0.1f));
        const int half = w / 2;
        for (int i = 0; i < w; ++i) {
            m_palette[i] = i < half ? blend(c1, c2, i, half) : blend(c2, c3, i - half, w - half);
            const int q = (i * WaveConstants::CoordinateRange) / w;
            m_columnX[i] = float(q);
            m_columnWave[i] = m_field.sinTable[index(double(q) * double(m_k1))];
        }
        for (int y = 0; y < h; ++y)
            m_rowY[y] = float((y * WaveConstants::CoordinateRange) / w);
    }

    // The stride counts pixels, not bytes. Each call rewrites m_columnDist, so one object cannot
    // render two frames at the same time.
    void render(int time, QRgb *bits, int pixelsPerLine)
    {
        const std::vector<float> &sinTable = m_field.sinTable;
        const double p = (1.5 + sinTable[index(time * double(0.075f))]) * double(m_k3);
        // The centre moves with time, so these distances must be refilled before any row is drawn.
        for (int x = 0; x < m_width; ++x)
            m_columnDist[x] = float((double(m_columnX[x]) + p) * (double(m_columnX[x]) + p));
        const double t = time * double(0.15f);
        const double c = m_field.cosTable[index(t * double(0.333333f))];
        const float a = float(c * double(m_k1));
        const float b = float((c - 1) * double(m_k3));
        const float tf = float(t);
        for (int y = 0; y < m_height; ++y) {
            QRgb *line = bits + size_t(y) * size_t(pixelsPerLine);
            const double s = sinTable[index(double(a) * double(m_rowY[y]) + double(tf))];
            const double r = double(m_k2) * ((double(m_rowY[y]) + double(b)) * (double(m_rowY[y]) + double(b))) + 1.0;
            for (int x = 0; x < m_width; ++x) {
                const float v = float(double(m_columnDist[x]) * double(m_k2) + r);
                const double ring = sinTable[index(double(fastSqrt(v)) + double(tf))];
                int i = int((((3.0 + double(m_columnWave[x])) + s) + ring) * double(m_k3));
                if (i > m_width - 1)
                    i = m_width - 1;
                line[x] = m_palette[size_t(i)];
            }
        }
    }

private:
    // Declared first and so built first: the constructor body already reads its sine table.
    Field m_field;
    int m_width;
    int m_height;
    float m_k1 = 0.0f;
    float m_k2 = 0.0f;
    float m_k3 = 0.0f;
    std::vector<QRgb> m_palette;
    std::vector<float> m_columnX;
    std::vector<float> m_columnWave;
    std::vector<float> m_columnDist;
    std::vector<float> m_rowY;
};

} // namespace Reference
