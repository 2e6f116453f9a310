// SPDX-License-Identifier: MIT
#pragma once

// What a row kernel needs to render the distinct column coordinates of one
// row, and the kernels themselves. This header is included by sources built
// for particular instruction sets, so it holds plain data and declarations
// only: an inline function defined here could be emitted with AVX-512
// instructions and picked by the linker for every other caller.

#include "waveconstants.h"

#include <cstdint>

struct RowSpan
{
    const double *columnRing;      // squared column distance from the ring centre times the ring scale
    const double *base;            // 3 + the column wave
    const float *baseFloat;        // base rounded to float
    const float *sinTable;         // 1024 entries
    const float *sineSlices;       // the split sine's factors (see SineError): entries
                                   // 0, 32, ..., 992 of the sine and the cosine table,
                                   // then entries 0 to 31 of each
    const std::uint32_t *palette;  // padded up to the largest index a pixel can take
    int count;                     // distinct columns in the row, at most CoordinateRange
    double paletteScale;
    double ring;                   // ring-scaled squared vertical distance, plus 1
    double wave;                   // the row wave
    double time;                   // frame time scaled, as the float it is stored as
};

namespace RowKernels {

// A row has at most this many distinct column coordinates.
constexpr int CoordinateRange = WaveConstants::CoordinateRange;
// columnRing and base hold count entries rounded up to a multiple of Padding
// (the extra ones harmless: 0 and 3), so a kernel may load whole vectors; it
// stores exactly count pixels. The distinct pixels a spread reads from have
// Padding readable entries beyond the last coordinate.
constexpr int Padding = 16;

// Renders row.count pixels: pixel i from the distinct column i. Returns how
// many of them an exactness guard recomputed the plain way.
using RenderFunction = int (*)(const RowSpan &row, std::uint32_t *out);
// Writes line[x] = distinct[columnToDistinct[x]] for x < width, or distinct[x] where
// columnToDistinct is null. columnToDistinct is non-decreasing and steps by at most 1 per
// column. line is a scan line (4-byte aligned); the vector kernels write it
// with streaming stores, which keep the frame out of the caches that the
// row's tables need.
using SpreadFunction = void (*)(const std::uint32_t *distinct, const int *columnToDistinct,
                                std::uint32_t *line, int width);
// Orders a thread's streaming stores before whatever it does next, such as
// telling the GUI thread that its band is done.
using FinishFunction = void (*)();

// The plain path: any processor, any angle (indexes beyond 32 bits too).
int renderScalar(const RowSpan &row, std::uint32_t *out);
// The palette index of distinct column x, computed the plain way.
int exactEntry(const RowSpan &row, int x);
void spreadScalar(const std::uint32_t *distinct, const int *columnToDistinct, std::uint32_t *line, int width);
void finishScalar();

// Shared by the float-lane kernels; plain code, built for any processor.
//
// The kernels split the ring wave's scaled angle (root + time) * scale into
// root * scale, taken exactly as a float and its rounding error, and the
// time's part, split here once per row. The fractions of both are summed in
// float from terms below 2 (three roundings of at most 2^-23) and the plain
// path rounds the angle itself once in double (at most 2^-22 below 2^31):
// under 2^-20 in all, so a lane whose angle lies further than AngleGuard
// from a whole number truncates exactly as the plain path does. (The
// AVX-512 float kernel takes the product's fraction from a fused
// multiply-add, rounded once (2^-25), the time's fraction as a float only
// (2^-25) and their sum (2^-24): 2^-23 in all, inside the same bound. It
// saves AVX-512 a few operations; with AVX2 it measured slower.)
constexpr float FloatIndexScale = WaveConstants::IndexScale;
constexpr float AngleGuard = 0x1p-19f;
// Above this the product's rounding error no longer fits that bound: such
// lanes (only on images many thousand pixels wide) go the plain way.
constexpr float LargestAngle = 65536.0f;
// The palette position: 3 + column wave rounded to float, two float sums
// and the product with the palette scale, under 2^-20 times the scale.
constexpr float PaletteGuard = 0x1p-19f;
// The AVX-512 float kernel forms the sine of table index 32 s + r from the
// tables' entries at 32 s and r: sin(32 s) cos(r) + cos(32 s) sin(r), one
// product and one fused multiply-add in float. The angles add up exactly,
// so it differs from the table only by float rounding: at most 2^-24 over
// all 1024 indexes with the tables built here. The kernel's palette guard
// allows this much more; sineSplitFits proves the bound for the tables the
// build's maths library makes, and without it the kernel isn't offered.
constexpr float SineError = 0x1p-22f;
// The split sine of table index k, exactly as the kernel forms it.
float splitSine(const float *sinTable, const float *cosTable, int k);
// Whether splitSine is within SineError of the table for every index.
bool sineSplitFits(const float *sinTable, const float *cosTable);

struct TimeAngle
{
    float fraction;    // of time * scale, rounded to float
    float fractionLow; // what that rounding left over
    int whole;         // the whole part, modulo the table size
};
// For row.time >= 0 (time * scale, a product of two floats, is exact in double).
TimeAngle splitTimeAngle(double time);
// values[i] = table[index[i]] by plain loads, which beat the vector gathers
// on the processors measured; count is a multiple of 4.
void lookUp(const float *table, const int *index, float *values, int count);
void lookUp(const std::uint32_t *table, const int *index, std::uint32_t *values, int count);
// out[x] = row.palette[index[x]] for the row's count pixels: the float
// kernels' last step.
void paletteColors(const RowSpan &row, const int *index, std::uint32_t *out);
// Puts exactEntry of every lane set in unsure (bit i: column x + i) inside
// the row into entries[x + i]; returns how many.
int recomputeLanes(const RowSpan &row, int x, unsigned unsure, int *entries);

#if defined(__x86_64__) || defined(__i386__)
#define LUMIVANE_HAS_X86_VECTOR_KERNELS 1
// The vector paths truncate the ring wave's scaled angle to 32 bits: the
// caller uses them only for rows whose angles provably fit.
int renderAvx2(const RowSpan &row, std::uint32_t *out);
// Eight float lanes with the exactness guard; needs FMA as well.
int renderAvx2Float(const RowSpan &row, std::uint32_t *out);
void spreadAvx2(const std::uint32_t *distinct, const int *columnToDistinct, std::uint32_t *line, int width);
int renderAvx512(const RowSpan &row, std::uint32_t *out);
// Sixteen float lanes; a lane too close to a truncation boundary for float
// rounding to be trusted is recomputed by exactEntry.
int renderAvx512Float(const RowSpan &row, std::uint32_t *out);
void spreadAvx512(const std::uint32_t *distinct, const int *columnToDistinct, std::uint32_t *line, int width);
void finishStreaming();
#endif

} // namespace RowKernels
