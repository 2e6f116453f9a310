// SPDX-License-Identifier: MIT
// The row kernels for AVX-512: eight pixels per double-precision vector.
// Only ever called after the processor said it has AVX-512 F and VL.
#include "rowkernels.h"

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS

// GCC 12's own conversions from 512 bits trip its uninitialised-use check
// (they start from an undefined vector on purpose).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

// The target pragma follows the includes, so only the code of this file is
// built for AVX-512 and nothing shared with other files can carry it. No FMA
// either (the build turns contraction off): every multiply and add rounds
// on its own, as in the scalar path.
// clang takes a target only as a function attribute, applied here to
// every function up to the pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512vl")
#endif

namespace {

struct Terms
{
    __m512d ring;
    __m512d time;
    __m512d indexScale;
    __m512d wave;
    __m512d paletteScale;
    __m256i tableMask;
    __m256i rootBias;
};

// The palette indexes of eight pixels from column x on: the scalar formulas
// step for step in double, rounding to float exactly where the scalar path
// stores a float, truncating where it converts to int.
inline __m256i eightEntries(const RowSpan &row, const Terms &k, int x)
{
    const __m512d columnRing = _mm512_loadu_pd(row.columnRing + x);
    const __m256 v = _mm512_cvtpd_ps(_mm512_add_pd(columnRing, k.ring));
    const __m256i root = _mm256_add_epi32(_mm256_srai_epi32(_mm256_castps_si256(v), 1), k.rootBias);
    const __m512d angle = _mm512_add_pd(_mm512_cvtps_pd(_mm256_castsi256_ps(root)), k.time);
    const __m256i index = _mm256_and_si256(_mm512_cvttpd_epi32(_mm512_mul_pd(angle, k.indexScale)),
                                           k.tableMask);
    const __m512d ringWave = _mm512_cvtps_pd(_mm256_i32gather_ps(row.sinTable, index, 4));
    const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(row.base + x), k.wave), ringWave);
    return _mm512_cvttpd_epi32(_mm512_mul_pd(sum, k.paletteScale));
}

} // namespace

int RowKernels::renderAvx512(const RowSpan &row, std::uint32_t *out)
{
    const Terms k = {
        _mm512_set1_pd(row.ring), _mm512_set1_pd(row.time), _mm512_set1_pd(double(WaveConstants::IndexScale)),
        _mm512_set1_pd(row.wave), _mm512_set1_pd(row.paletteScale),
        _mm256_set1_epi32(WaveConstants::TableSize - 1), _mm256_set1_epi32(WaveConstants::FastSqrtBias),
    };
    // Two passes: a gather whose indexes come straight from another gather
    // stalls this processor family (three times slower in one pass).
    alignas(64) int entries[CoordinateRange + Padding];
    const int padded = (row.count + Padding - 1) / Padding * Padding;
    for (int x = 0; x < padded; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(entries + x), eightEntries(row, k, x));

    const int *palette = reinterpret_cast<const int *>(row.palette);
    int x = 0;
    for (; x + 16 <= row.count; x += 16) {
        const __m512i index = _mm512_loadu_si512(entries + x);
        _mm512_storeu_si512(out + x, _mm512_i32gather_epi32(index, palette, 4));
    }
    if (x < row.count) {
        // Only the pixels of the row: past them lies the next row, or the
        // end of the image.
        const __mmask16 keep = __mmask16((1u << (row.count - x)) - 1);
        const __m512i index = _mm512_loadu_si512(entries + x);
        _mm512_mask_storeu_epi32(out + x, keep, _mm512_i32gather_epi32(index, palette, 4));
    }
    return 0;
}

namespace {

// Sixteen pixels of a scan line from column x on; lanes outside keep are
// not read from columnToDistinct (the end of the line). Sixteen neighbouring columns
// span at most sixteen coordinates, so one permutation of the sixteen
// distinct pixels from the first one on fills them.
inline __m512i sixteenPixels(const std::uint32_t *distinct, const int *columnToDistinct, int x, __mmask16 keep)
{
    if (!columnToDistinct)
        return _mm512_maskz_loadu_epi32(keep, distinct + x);
    const int first = columnToDistinct[x];
    const __m512i q = _mm512_maskz_loadu_epi32(keep, columnToDistinct + x);
    const __m512i offset = _mm512_sub_epi32(q, _mm512_set1_epi32(first));
    return _mm512_permutexvar_epi32(offset, _mm512_loadu_si512(distinct + first));
}

__mmask16 firstLanes(int count)
{
    return __mmask16((1u << count) - 1);
}

} // namespace

void RowKernels::spreadAvx512(const std::uint32_t *distinct, const int *columnToDistinct,
                              std::uint32_t *line, int width)
{
    // Streaming stores take whole aligned vectors: plain masked stores up
    // to the first 64-byte boundary and after the last.
    const int misaligned = int(reinterpret_cast<std::uintptr_t>(line) & 63);
    const int toBoundary = misaligned ? (64 - misaligned) / 4 : 0;
    const int head = toBoundary < width ? toBoundary : width;
    if (head > 0)
        _mm512_mask_storeu_epi32(line, firstLanes(head), sixteenPixels(distinct, columnToDistinct, 0, firstLanes(head)));
    int x = head;
    for (; x + 16 <= width; x += 16)
        _mm512_stream_si512(reinterpret_cast<__m512i *>(line + x), sixteenPixels(distinct, columnToDistinct, x, 0xFFFF));
    if (x < width) {
        const __mmask16 keep = firstLanes(width - x);
        _mm512_mask_storeu_epi32(line + x, keep, sixteenPixels(distinct, columnToDistinct, x, keep));
    }
}

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif // LUMIVANE_HAS_X86_VECTOR_KERNELS
