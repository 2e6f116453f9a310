// SPDX-License-Identifier: MIT
// The plain row kernel, and the helpers the vector kernels share. Built for
// any processor.
#include "rowkernels.h"

#include "wavetables.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

int RowKernels::exactEntry(const RowSpan &row, int x)
{
    const float v = float(row.columnRing[x] + row.ring);
    const double ringWave = row.sinTable[WaveTables::tableIndex(double(WaveTables::fastSqrt(v)) + row.time)];
    return int(((row.base[x] + row.wave) + ringWave) * row.paletteScale);
}

RowKernels::TimeAngle RowKernels::splitTimeAngle(double time)
{
    const double angle = time * double(FloatIndexScale);
    const double whole = std::floor(angle);
    const double fraction = angle - whole;
    const float high = float(fraction);
    return { high, float(fraction - double(high)), int(static_cast<qint64>(whole) & (WaveTables::TableSize - 1)) };
}

namespace {

// Kept out of the vectoriser's reach, which would emulate a gather here
// (clang has no such function attribute; its loop pragma does the same).
#ifdef __clang__
#define LUMIVANE_NO_VECTORIZE
#define LUMIVANE_NO_VECTORIZE_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define LUMIVANE_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#define LUMIVANE_NO_VECTORIZE_LOOP
#endif
template <typename T>
LUMIVANE_NO_VECTORIZE
void lookUpFour(const T *table, const int *index, T *values, int count)
{
    // Four at a time, so that the loads of one group overlap the stores of the last.
    LUMIVANE_NO_VECTORIZE_LOOP
    for (int i = 0; i < count; i += 4) {
        const T a = table[index[i]];
        const T b = table[index[i + 1]];
        const T c = table[index[i + 2]];
        const T d = table[index[i + 3]];
        values[i] = a;
        values[i + 1] = b;
        values[i + 2] = c;
        values[i + 3] = d;
    }
}

} // namespace

void RowKernels::lookUp(const float *table, const int *index, float *values, int count)
{
    lookUpFour(table, index, values, count);
}

void RowKernels::lookUp(const std::uint32_t *table, const int *index, std::uint32_t *values, int count)
{
    lookUpFour(table, index, values, count);
}

float RowKernels::splitSine(const float *sinTable, const float *cosTable, int k)
{
    const int high = k & ~31;
    const int low = k & 31;
    return std::fma(sinTable[high], cosTable[low], cosTable[high] * sinTable[low]);
}

bool RowKernels::sineSplitFits(const float *sinTable, const float *cosTable)
{
    // One float step (2^-24 below 1) short of the bound, in case a maths
    // library's fma rounded differently from the processor's.
    const double bound = double(SineError) - 0x1p-24;
    for (int k = 0; k < WaveTables::TableSize; ++k) {
        if (!(std::fabs(double(splitSine(sinTable, cosTable, k)) - double(sinTable[k])) <= bound))
            return false;
    }
    return true;
}

void RowKernels::paletteColors(const RowSpan &row, const int *index, std::uint32_t *out)
{
    const int whole = row.count & ~3;
    lookUp(row.palette, index, out, whole);
    for (int x = whole; x < row.count; ++x)
        out[x] = row.palette[index[x]];
}

int RowKernels::recomputeLanes(const RowSpan &row, int x, unsigned unsure, int *entries)
{
    // Lanes past the row's end are never shown. With the row padded to
    // whole vectors, a vector may begin past the end, where none is.
    const int inRow = row.count - x;
    if (inRow <= 0)
        return 0;
    if (inRow < 32)
        unsure &= (1u << inRow) - 1;
    int recomputed = 0;
    for (; unsure; unsure &= unsure - 1) {
        const int lane = __builtin_ctz(unsure);
        entries[x + lane] = exactEntry(row, x + lane);
        ++recomputed;
    }
    return recomputed;
}

int RowKernels::renderScalar(const RowSpan &row, std::uint32_t *out)
{
    for (int x = 0; x < row.count; ++x)
        out[x] = row.palette[exactEntry(row, x)];
    return 0;
}

void RowKernels::spreadScalar(const std::uint32_t *distinct, const int *columnToDistinct,
                              std::uint32_t *line, int width)
{
    if (!columnToDistinct) {
        std::memcpy(line, distinct, size_t(width) * sizeof(std::uint32_t));
        return;
    }
    for (int x = 0; x < width; ++x)
        line[x] = distinct[columnToDistinct[x]];
}

void RowKernels::finishScalar()
{
}
