// SPDX-License-Identifier: MIT
#pragma once

// The wave formula's numbers, named once for the renderer, every row kernel
// and the plain reference. Sources built for particular instruction sets
// include this header, so it holds constexpr values only: a function defined
// here could be emitted with AVX-512 instructions and picked by the linker
// for every other caller.

#include <cstdint>

namespace WaveConstants {

// Entries of the sine and cosine tables; a power of two, so that an index
// wraps by masking with TableSize - 1.
constexpr int TableSize = 1024;
// The nearest float to 1024/(2*pi): scales an angle to a sine table index.
constexpr float IndexScale = 162.97466f;
// Added to half a float's bits, this gives the fast square root.
constexpr std::int32_t FastSqrtBias = 0x1FC00000;
// Coordinates are in units of 1/CoordinateRange of the image's width, so a
// row has at most this many distinct column coordinates.
constexpr int CoordinateRange = 1500;

} // namespace WaveConstants
