#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes lumivane.ico: one 32x32 icon with 16 colours showing the wave field.

The picture is frame 0 of a 640x640 wave field with the default palette
(black, blue, white), rendered by lumivane-render and sampled at every 20th
pixel: at the icon's own width the rings would be too wide to show. Each
sample takes the nearest of 16 colours spaced evenly along the palette's
black-blue-white gradient, the colours of a 4-bit icon.

Usage: make-icon.py LUMIVANE-RENDER [OUTPUT]
       (e.g. build/lumivane-render; OUTPUT defaults to lumivane.ico beside this script)
"""

import os
import struct
import subprocess
import sys
import tempfile

SIZE = 32
COLOURS = 16
FIELD_WIDTH = 640
FRAME = 0


def gradient(count):
    """count colours spaced evenly from black through blue to white."""
    colours = []
    for i in range(count):
        pos = i * 510 // (count - 1)  # 0..255 black to blue, 255..510 blue to white
        colours.append((0, 0, pos) if pos <= 255 else (pos - 255, pos - 255, 255))
    return colours


def render(tool, width, frame):
    """The frame's pixels as rows of (r, g, b), from lumivane-render."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "frame.ppm")
        subprocess.run([tool, "--size", f"{width}x{width}", "--time", str(frame), "-o", path],
                       check=True)
        with open(path, "rb") as f:
            data = f.read()
    # Binary PPM: "P6", width, height, maximum value, one whitespace, pixels.
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and int(fields[3]) == 255
    w, h, pixels = int(fields[1]), int(fields[2]), fields[4]
    return [[tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def nearest(colour, colours):
    return min(range(len(colours)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, colours[i])))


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
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "lumivane.ico")
    colours = gradient(COLOURS)
    frame = render(sys.argv[1], FIELD_WIDTH, FRAME)
    step = FIELD_WIDTH // SIZE
    indices = [[nearest(frame[y][x], colours) for x in range(0, FIELD_WIDTH, step)]
               for y in range(0, FIELD_WIDTH, step)]
    with open(output, "wb") as f:
        f.write(ico_bytes(indices, colours))


if __name__ == "__main__":
    main()
