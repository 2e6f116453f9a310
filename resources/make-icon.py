#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes lumivane.ico: one 32x32 icon with 16 colours showing the wave field.

The picture samples every 20th pixel of the top-left square of frame 0 of a
640-pixel-wide wave field with the default palette (black, blue, white):
at the icon's own width the rings would be too wide to show. Every 40th of
the 640 palette entries is kept, which gives the 16 colours of a 4-bit icon.

Usage: make-icon.py [OUTPUT]    (default: lumivane.ico beside this script)
"""

import math
import os
import struct
import sys

SIZE = 32
COLOURS = 16
FIELD_WIDTH = 640
FRAME = 0

BLACK = (0, 0, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)


def f32(value):
    """The value rounded to a 32-bit float, as the renderer stores it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def table_index(angle):
    return int(angle * f32(162.97466)) % 1024


def fast_sqrt(value):
    bits = struct.unpack("<i", struct.pack("<f", value))[0]
    return struct.unpack("<f", struct.pack("<i", (bits >> 1) + 0x1FC00000))[0]


def blend(start, end, pos, count):
    return tuple(s + int((e - s) * pos / count) for s, e in zip(start, end))


def palette(width):
    half = width // 2
    return [blend(BLACK, BLUE, i, half) if i < half else blend(BLUE, WHITE, i - half, width - half)
            for i in range(width)]


def field(width, time, size):
    """Palette indices of a size x size grid sampled from the top-left square
    of a frame width pixels wide, row by row, top row first."""
    step = f32(0.0061359233)
    sin = [f32(math.sin(i * step)) for i in range(1024)]
    cos = [f32(math.cos(i * step)) for i in range(1024)]
    k3 = f32((width - 1) * f32(0.166667))
    k1 = f32(width * f32(5e-6))
    k2 = f32(width * f32(5e-6) * f32(0.1))
    centre = (1.5 + sin[table_index(time * f32(0.075))]) * k3
    t = f32(time * f32(0.15))
    c = cos[table_index(t * f32(0.333333))]
    a = f32(c * k1)
    b = f32((c - 1) * k3)
    rows = []
    for y in range(0, width, width // size):
        row_y = f32(y * 1500 // width)
        row_wave = sin[table_index(a * row_y + t)]
        ring_y = k2 * (row_y + b) ** 2 + 1.0
        row = []
        for x in range(0, width, width // size):
            col_x = x * 1500 // width
            wave = sin[table_index(col_x * k1)]
            dist = f32((col_x + centre) ** 2)
            ring = sin[table_index(fast_sqrt(f32(dist * k2 + ring_y)) + t)]
            row.append(min(int((3.0 + wave + row_wave + ring) * k3), width - 1))
        rows.append(row)
    return rows


def ico_bytes(indices, colours):
    """An .ico file with one 4-bit image: the colour bits and an empty (opaque) mask."""
    xor_row = SIZE // 2                 # two pixels a byte; 16 is already a multiple of 4
    and_row = ((SIZE + 31) // 32) * 4   # one bit a pixel, rows padded to 32 bits
    image_size = 40 + 4 * COLOURS + SIZE * (xor_row + and_row)

    out = bytearray(struct.pack("<HHH", 0, 1, 1))
    out += struct.pack("<BBBBHHII", SIZE, SIZE, COLOURS, 0, 1, 4, image_size, 6 + 16)
    # The height counts the colour bits and the mask together.
    out += struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                       SIZE * (xor_row + and_row), 0, 0, COLOURS, 0)
    for red, green, blue in colours:
        out += struct.pack("<BBBB", blue, green, red, 0)
    for row in reversed(indices):       # bitmaps are stored bottom-up
        for x in range(0, SIZE, 2):
            out.append(row[x] << 4 | row[x + 1])
    out += bytes(SIZE * and_row)
    assert len(out) == 6 + 16 + image_size
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "lumivane.ico")
    colours = palette(FIELD_WIDTH)[::FIELD_WIDTH // COLOURS]
    indices = [[i * COLOURS // FIELD_WIDTH for i in row] for row in field(FIELD_WIDTH, FRAME, SIZE)]
    with open(output, "wb") as f:
        f.write(ico_bytes(indices, colours))


if __name__ == "__main__":
    main()
