// SPDX-License-Identifier: MIT
// The row kernels for AVX2: four pixels per double-precision vector.
// Only ever called after the processor said it has AVX2.
#include "rowkernels.h"

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS

#include <immintrin.h>

// The target pragma follows the includes, so only the code of this file is
// built for AVX2 and nothing shared with other files can carry it. No FMA
// either (the build turns contraction off): every multiply and add rounds
// on its own, as in the scalar path.
// clang takes a target only as a function attribute, applied here to
// every function up to the pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

struct Terms
{
    __m256d ring;
    __m256d time;
    __m256d indexScale;
    __m256d wave;
    __m256d paletteScale;
    __m128i tableMask;
    __m128i rootBias;
};

// The palette indexes of four pixels from column x on: the scalar formulas
// step for step in double, rounding to float exactly where the scalar path
// stores a float, truncating where it converts to int.
inline __m128i fourEntries(const RowSpan &row, const Terms &k, int x)
{
    const __m256d columnRing = _mm256_loadu_pd(row.columnRing + x);
    const __m128 v = _mm256_cvtpd_ps(_mm256_add_pd(columnRing, k.ring));
    const __m128i root = _mm_add_epi32(_mm_srai_epi32(_mm_castps_si128(v), 1), k.rootBias);
    const __m256d angle = _mm256_add_pd(_mm256_cvtps_pd(_mm_castsi128_ps(root)), k.time);
    const __m128i index = _mm_and_si128(_mm256_cvttpd_epi32(_mm256_mul_pd(angle, k.indexScale)),
                                        k.tableMask);
    const __m256d ringWave = _mm256_cvtps_pd(_mm_i32gather_ps(row.sinTable, index, 4));
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(row.base + x), k.wave), ringWave);
    return _mm256_cvttpd_epi32(_mm256_mul_pd(sum, k.paletteScale));
}

} // namespace

int RowKernels::renderAvx2(const RowSpan &row, std::uint32_t *out)
{
    const Terms k = {
        _mm256_set1_pd(row.ring), _mm256_set1_pd(row.time), _mm256_set1_pd(double(WaveConstants::IndexScale)),
        _mm256_set1_pd(row.wave), _mm256_set1_pd(row.paletteScale),
        _mm_set1_epi32(WaveConstants::TableSize - 1), _mm_set1_epi32(WaveConstants::FastSqrtBias),
    };
    // Two passes: a gather whose indexes come straight from another gather
    // ran three times slower than this on the processors measured.
    alignas(32) int entries[CoordinateRange + Padding];
    const int padded = (row.count + Padding - 1) / Padding * Padding;
    for (int x = 0; x < padded; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(entries + x), fourEntries(row, k, x));

    const int *palette = reinterpret_cast<const int *>(row.palette);
    int x = 0;
    for (; x + 8 <= row.count; x += 8) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entries + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_i32gather_epi32(palette, index, 4));
    }
    if (x < row.count) {
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(row.count - x),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entries + x));
        _mm256_maskstore_epi32(reinterpret_cast<int *>(out + x), keep, _mm256_i32gather_epi32(palette, index, 4));
    }
    return 0;
}

namespace {

// Eight pixels of a scan line from column x on. Eight neighbouring columns
// span at most eight coordinates, so one permutation of the eight distinct
// pixels from the first one on fills them.
inline __m256i eightPixels(const std::uint32_t *distinct, const int *columnToDistinct, int x)
{
    if (!columnToDistinct)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(distinct + x));
    const int first = columnToDistinct[x];
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columnToDistinct + x));
    const __m256i offset = _mm256_sub_epi32(q, _mm256_set1_epi32(first));
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(distinct + first));
    return _mm256_permutevar8x32_epi32(source, offset);
}

inline std::uint32_t onePixel(const std::uint32_t *distinct, const int *columnToDistinct, int x)
{
    return distinct[columnToDistinct ? columnToDistinct[x] : x];
}

} // namespace

void RowKernels::spreadAvx2(const std::uint32_t *distinct, const int *columnToDistinct,
                            std::uint32_t *line, int width)
{
    // Streaming stores take whole aligned vectors: single pixels up to the
    // first 32-byte boundary and after the last.
    const int misaligned = int(reinterpret_cast<std::uintptr_t>(line) & 31);
    const int toBoundary = misaligned ? (32 - misaligned) / 4 : 0;
    const int head = toBoundary < width ? toBoundary : width;
    int x = 0;
    for (; x < head; ++x)
        line[x] = onePixel(distinct, columnToDistinct, x);
    for (; x + 8 <= width; x += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(line + x), eightPixels(distinct, columnToDistinct, x));
    for (; x < width; ++x)
        line[x] = onePixel(distinct, columnToDistinct, x);
}

void RowKernels::finishStreaming()
{
    _mm_sfence();
}

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif // LUMIVANE_HAS_X86_VECTOR_KERNELS
