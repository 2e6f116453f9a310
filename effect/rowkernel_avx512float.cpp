// SPDX-License-Identifier: MIT
// The AVX-512 row kernel in sixteen float lanes, with an exactness guard.
// Only ever called after the processor said it has AVX-512 F and VL.
//
// The plain path truncates two values to ints: the ring wave's scaled
// angle and the palette position. Float lanes carry both with a known
// bound on their error; a lane whose value lies within that bound of a
// whole number could truncate the other way, so its pixel is computed
// again the plain way (exactEntry). Every other lane truncates exactly as
// the plain path does, so every pixel equals it.
//
// The sine and palette look-ups were the bulk of the work as loads from
// memory; the sine is formed in registers instead, from four 32-entry
// slices of the tables (see SineError), so one pass does a row up to its
// palette indexes.
#include "rowkernels.h"

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

// After the includes, so only this file's code is built for AVX-512. The
// build turns contraction off; the fused multiply-adds below are written
// out on purpose: a product's fraction rounded once, and the split sine.
// clang takes a target only as a function attribute, applied here to
// every function up to the pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512vl")
#endif
// GCC does not see the vector stores that fill the passes' arrays.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

struct Terms
{
    __m512d ring;
    __m512 time;        // whole part dropped: the angle's fraction from the time
    __m512i timeWhole;  // the whole part, modulo the table size
    __m512 indexScale;
    __m512 angleGuard;
    __m512 largestAngle;
    __m512 wave;
    __m512 paletteScale;
    __m512 paletteGuard;
    __m512 one;
    __m512i rootBias;
    // Entries 0, 32, ..., 992 of the sine and cosine tables, and 0 to 31,
    // each as a pair of registers.
    __m512 sinHigh[2];
    __m512 cosHigh[2];
    __m512 sinLow[2];
    __m512 cosLow[2];
};

__m512 floatLanes(const double *values, __m512d add)
{
    const __m256 low = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_loadu_pd(values), add));
    const __m256 high = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_loadu_pd(values + 8), add));
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)),
                                               _mm256_castps_pd(high), 1));
}

// Lanes whose fraction lies within guard of a whole number.
__mmask16 nearWhole(__m512 fraction, __m512 guard, __m512 one)
{
    return _mm512_cmp_ps_mask(fraction, guard, _CMP_LT_OQ)
        | _mm512_cmp_ps_mask(fraction, _mm512_sub_ps(one, guard), _CMP_GT_OQ);
}

// The sine table indexes of the ring wave for sixteen pixels from column
// x on; the lanes that need the plain path are returned in unsure.
__m512i sixteenAngles(const RowSpan &row, const Terms &k, int x, __mmask16 *unsure)
{
    // The float the plain path stores, rounded from the same double sum.
    const __m512 v = floatLanes(row.columnRing + x, k.ring);
    const __m512 root = _mm512_castsi512_ps(
        _mm512_add_epi32(_mm512_srai_epi32(_mm512_castps_si512(v), 1), k.rootBias));

    // (root + time) * scale = root * scale + time * scale. The first product
    // is split into its whole part and, by a fused multiply-add, its
    // fraction rounded once; the whole parts go to an int sum, the
    // fractions to a float sum near [0, 2). The sine slices read only the
    // index's ten low bits, which wraps it as the plain path does.
    const __m512 product = _mm512_mul_ps(root, k.indexScale);
    const __m512 whole = _mm512_roundscale_ps(product, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512 fraction = _mm512_add_ps(_mm512_fmsub_ps(root, k.indexScale, whole), k.time);
    const __m512 fractionFloor = _mm512_roundscale_ps(fraction, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    *unsure = nearWhole(_mm512_sub_ps(fraction, fractionFloor), k.angleGuard, k.one)
        | _mm512_cmp_ps_mask(product, k.largestAngle, _CMP_GE_OQ);
    return _mm512_add_epi32(_mm512_cvttps_epi32(_mm512_add_ps(whole, fractionFloor)), k.timeWhole);
}

// The table's sines of sixteen indexes, within SineError.
__m512 sixteenSines(const Terms &k, __m512i index)
{
    const __m512i high = _mm512_srli_epi32(index, 5);
    // The permutations read only the five low bits of the index.
    const __m512 sinHigh = _mm512_permutex2var_ps(k.sinHigh[0], high, k.sinHigh[1]);
    const __m512 cosHigh = _mm512_permutex2var_ps(k.cosHigh[0], high, k.cosHigh[1]);
    const __m512 sinLow = _mm512_permutex2var_ps(k.sinLow[0], index, k.sinLow[1]);
    const __m512 cosLow = _mm512_permutex2var_ps(k.cosLow[0], index, k.cosLow[1]);
    return _mm512_fmadd_ps(sinHigh, cosLow, _mm512_mul_ps(cosHigh, sinLow));
}

void loadSlice(const float *slice, __m512 *registers)
{
    registers[0] = _mm512_loadu_ps(slice);
    registers[1] = _mm512_loadu_ps(slice + 16);
}

// The palette indexes of sixteen pixels from column x on, given their ring
// waves; the lanes that need the plain path are returned in unsure.
__m512i sixteenEntries(const RowSpan &row, const Terms &k, int x, __m512 ringWave, __mmask16 *unsure)
{
    const __m512 sum = _mm512_add_ps(_mm512_add_ps(_mm512_loadu_ps(row.baseFloat + x), k.wave), ringWave);
    const __m512 position = _mm512_mul_ps(sum, k.paletteScale);
    const __m512i entry = _mm512_cvttps_epi32(position);
    *unsure = nearWhole(_mm512_sub_ps(position, _mm512_cvtepi32_ps(entry)), k.paletteGuard, k.one);
    return entry;
}

} // namespace

int RowKernels::renderAvx512Float(const RowSpan &row, std::uint32_t *out)
{
    // The split of the time's part relies on angles that are never
    // negative, as they are from frame time 0 on.
    if (row.time < 0.0)
        return renderAvx512(row, out);

    const TimeAngle time = splitTimeAngle(row.time);
    const float paletteScale = float(row.paletteScale);
    Terms k = {
        _mm512_set1_pd(row.ring),
        _mm512_set1_ps(time.fraction),
        _mm512_set1_epi32(time.whole),
        _mm512_set1_ps(FloatIndexScale),
        _mm512_set1_ps(AngleGuard),
        _mm512_set1_ps(LargestAngle),
        _mm512_set1_ps(float(row.wave)),
        _mm512_set1_ps(paletteScale),
        _mm512_set1_ps(paletteScale * (PaletteGuard + SineError)),
        _mm512_set1_ps(1.0f),
        _mm512_set1_epi32(WaveConstants::FastSqrtBias),
        {}, {}, {}, {},
    };
    loadSlice(row.sineSlices, k.sinHigh);
    loadSlice(row.sineSlices + 32, k.cosHigh);
    loadSlice(row.sineSlices + 64, k.sinLow);
    loadSlice(row.sineSlices + 96, k.cosLow);

    // One pass in vectors up to the palette indexes, then the palette in
    // plain loads.
    const int padded = (row.count + Padding - 1) / Padding * Padding;
    alignas(64) int index[CoordinateRange + Padding];
    int recomputed = 0;
    for (int x = 0; x < padded; x += 16) {
        __mmask16 unsureAngle;
        __mmask16 unsureEntry;
        const __m512 ringWave = sixteenSines(k, sixteenAngles(row, k, x, &unsureAngle));
        _mm512_store_si512(index + x, sixteenEntries(row, k, x, ringWave, &unsureEntry));
        if (const unsigned again = unsureAngle | unsureEntry)
            recomputed += recomputeLanes(row, x, again, index);
    }
    paletteColors(row, index, out);
    return recomputed;
}

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif // LUMIVANE_HAS_X86_VECTOR_KERNELS
