// SPDX-License-Identifier: MIT
#pragma once

#include "waveconstants.h"

// The trigonometric tables every wave of the field is looked up in, and the
// lookup rule. The row kernels and the kernel chooser need them without a
// sized field, so they stand on their own.
class WaveTables
{
public:
    static constexpr int TableSize = WaveConstants::TableSize;

    WaveTables();

    void buildCosTable();
    void buildSinTable();

    // Table index of a real angle: truncated toward zero, wrapped to 0..1023.
    // Angles beyond the 32-bit range still give a defined index.
    static int tableIndex(double angle);
    static float fastSqrt(float value);

    const float *cosTable() const { return _fCos; }
    const float *sinTable() const { return _fSin; }
    // What the AVX-512 float kernel forms its sines from: entries 0, 32, ...,
    // 992 of the sine and the cosine table, then entries 0 to 31 of each.
    const float *sineSlices() const { return _fSineSlices; }

private:
    float _fCos[TableSize];
    float _fSin[TableSize];
    float _fSineSlices[4 * 32];
};
