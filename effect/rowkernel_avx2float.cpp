// SPDX-License-Identifier: MIT
// The AVX2 row kernel in eight float lanes, with the exactness guard of the
// AVX-512 one (rowkernels.h says why it is exact).
// Only ever called after the processor said it has AVX2 and FMA.
#include "rowkernels.h"

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS

#include <immintrin.h>

// After the includes, so only this file's code is built for AVX2. The build
// turns contraction off; the one fused multiply-add below is written out
// on purpose, to get a product's rounding error exactly.
// clang takes a target only as a function attribute, applied here to
// every function up to the pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC target("avx2,fma")
#endif
// GCC does not see the vector stores that fill the passes' arrays.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

struct Terms
{
    __m256d ring;
    __m256 time;
    __m256 timeLow;
    __m256i timeWhole;
    __m256 indexScale;
    __m256 angleGuard;
    __m256 largestAngle;
    __m256 wave;
    __m256 paletteScale;
    __m256 paletteGuard;
    __m256 one;
    __m256i tableMask;
    __m256i rootBias;
};

__m256 floatLanes(const double *values, __m256d add)
{
    const __m128 low = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(values), add));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(values + 4), add));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

__m256 nearWhole(__m256 fraction, __m256 guard, __m256 one)
{
    return _mm256_or_ps(_mm256_cmp_ps(fraction, guard, _CMP_LT_OQ),
                        _mm256_cmp_ps(fraction, _mm256_sub_ps(one, guard), _CMP_GT_OQ));
}

__m256i eightAngles(const RowSpan &row, const Terms &k, int x, unsigned *unsure)
{
    const __m256 v = floatLanes(row.columnRing + x, k.ring);
    const __m256 root = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_castps_si256(v), 1), k.rootBias));
    const __m256 product = _mm256_mul_ps(root, k.indexScale);
    const __m256 productError = _mm256_fmsub_ps(root, k.indexScale, product);
    const __m256i whole = _mm256_cvttps_epi32(product);
    const __m256 fraction = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(product, _mm256_cvtepi32_ps(whole)), productError), k.time),
        k.timeLow);
    const __m256 fractionFloor = _mm256_floor_ps(fraction);
    const __m256 guard = _mm256_or_ps(nearWhole(_mm256_sub_ps(fraction, fractionFloor), k.angleGuard, k.one),
                                      _mm256_cmp_ps(product, k.largestAngle, _CMP_GE_OQ));
    *unsure = unsigned(_mm256_movemask_ps(guard));
    return _mm256_and_si256(
        _mm256_add_epi32(_mm256_add_epi32(whole, k.timeWhole), _mm256_cvttps_epi32(fractionFloor)), k.tableMask);
}

__m256i eightEntries(const RowSpan &row, const Terms &k, int x, __m256 ringWave, unsigned *unsure)
{
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(row.baseFloat + x), k.wave), ringWave);
    const __m256 position = _mm256_mul_ps(sum, k.paletteScale);
    const __m256i entry = _mm256_cvttps_epi32(position);
    *unsure = unsigned(_mm256_movemask_ps(
        nearWhole(_mm256_sub_ps(position, _mm256_cvtepi32_ps(entry)), k.paletteGuard, k.one)));
    return entry;
}

} // namespace

int RowKernels::renderAvx2Float(const RowSpan &row, std::uint32_t *out)
{
    if (row.time < 0.0)
        return renderAvx2(row, out);

    const TimeAngle time = splitTimeAngle(row.time);
    const float paletteScale = float(row.paletteScale);
    const Terms k = {
        _mm256_set1_pd(row.ring),
        _mm256_set1_ps(time.fraction),
        _mm256_set1_ps(time.fractionLow),
        _mm256_set1_epi32(time.whole),
        _mm256_set1_ps(FloatIndexScale),
        _mm256_set1_ps(AngleGuard),
        _mm256_set1_ps(LargestAngle),
        _mm256_set1_ps(float(row.wave)),
        _mm256_set1_ps(paletteScale),
        _mm256_set1_ps(paletteScale * PaletteGuard),
        _mm256_set1_ps(1.0f),
        _mm256_set1_epi32(WaveConstants::TableSize - 1),
        _mm256_set1_epi32(WaveConstants::FastSqrtBias),
    };

    const int padded = (row.count + Padding - 1) / Padding * Padding;
    alignas(32) int index[CoordinateRange + Padding];
    alignas(32) float ringWave[CoordinateRange + Padding];
    unsigned char unsure[(CoordinateRange + Padding) / 8];
    for (int x = 0; x < padded; x += 8) {
        unsigned lanes;
        _mm256_store_si256(reinterpret_cast<__m256i *>(index + x), eightAngles(row, k, x, &lanes));
        unsure[x / 8] = static_cast<unsigned char>(lanes);
    }
    lookUp(row.sinTable, index, ringWave, padded);
    int recomputed = 0;
    for (int x = 0; x < padded; x += 8) {
        unsigned unsureEntry;
        _mm256_store_si256(reinterpret_cast<__m256i *>(index + x),
                           eightEntries(row, k, x, _mm256_load_ps(ringWave + x), &unsureEntry));
        if (const unsigned again = unsure[x / 8] | unsureEntry)
            recomputed += recomputeLanes(row, x, again, index);
    }
    paletteColors(row, index, out);
    return recomputed;
}

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif // LUMIVANE_HAS_X86_VECTOR_KERNELS
