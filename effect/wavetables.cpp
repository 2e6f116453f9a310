// SPDX-License-Identifier: MIT
#include "wavetables.h"

#include "waveconstants.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace {

// Each constant as the 32-bit float the formulas use, widened to double.
const double kTableStep = double(0.0061359233f);   // nearest float to 2*pi/1024
const double kIndexScale = double(WaveConstants::IndexScale);

float floatFromBits(qint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

qint32 bitsFromFloat(float value)
{
    qint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

WaveTables::WaveTables()
{
    buildCosTable();
    buildSinTable();
    for (int i = 0; i < 32; ++i) {
        _fSineSlices[i] = _fSin[32 * i];
        _fSineSlices[32 + i] = _fCos[32 * i];
        _fSineSlices[64 + i] = _fSin[i];
        _fSineSlices[96 + i] = _fCos[i];
    }
}

void WaveTables::buildCosTable()
{
    _fCos[0] = 1.0f;
    for (int i = 1; i < TableSize; ++i)
        _fCos[i] = float(std::cos(i * kTableStep));
}

void WaveTables::buildSinTable()
{
    _fSin[0] = 0.0f;
    for (int i = 1; i < TableSize; ++i)
        _fSin[i] = float(std::sin(i * kTableStep));
}

int WaveTables::tableIndex(double angle)
{
    const double k = angle * kIndexScale;
    if (k > -2147483648.0 && k < 2147483648.0)
        return int(k) & (TableSize - 1);
    // Far beyond any frame the saver reaches in years; still defined.
    if (!(std::fabs(k) < 9.0e18))
        return 0;
    return int(static_cast<qint64>(k) & (TableSize - 1));
}

float WaveTables::fastSqrt(float value)
{
    return floatFromBits((bitsFromFloat(value) >> 1) + WaveConstants::FastSqrtBias);
}
