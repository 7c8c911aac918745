#!/usr/bin/env python3
"""Draws the application icon, resources/appicon.png.

A porthole emblem: a rounded deep-sea square, a white ring, a dark rim and a
warm lens with a small highlight. 2517 x 2591 pixels, 8-bit RGBA, written
with the standard library only (zlib + struct). The output is the same on
every run, so the committed PNG can be checked against this script.

With --size N it draws the same emblem on a square of N x N pixels instead,
each shape scaled from the large drawing and smoothed at that size: the
desktop menu's icons, which the build makes for installation.

Usage: python3 scripts/make_icon.py [--size N] [output.png]
"""

import math
import os
import struct
import sys
import zlib

WIDTH = 2517
HEIGHT = 2591
CORNER_RADIUS = 420

# Colours as (red, green, blue).
SEA_TOP = (22, 126, 178)
SEA_BOTTOM = (6, 38, 84)
RING = (245, 248, 250)
RIM = (10, 34, 66)
LENS = (250, 196, 64)
LENS_CORE = (214, 120, 28)
HIGHLIGHT = (255, 255, 255)

# Discs drawn over the background in order, placed from the centre of the
# picture: (dx, dy, radius, colour, opacity).
DISCS = [
    (0.0, 0.0, 930.0, RING, 1.0),
    (0.0, 0.0, 790.0, RIM, 1.0),
    (0.0, 0.0, 470.0, LENS, 1.0),
    (0.0, 0.0, 250.0, LENS_CORE, 1.0),
    (-190.0, -200.0, 105.0, HIGHLIGHT, 0.85),
]

# Smallest and largest side of a square icon.
MIN_SIDE = 8
MAX_SIDE = 4096


def lerp(a, b, t):
    return int(round(a + (b - a) * t))


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


class Drawing:
    """The emblem on a canvas of width x height, its shapes scaled by scale
    from the large drawing."""

    def __init__(self, width, height, scale):
        self.width = width
        self.height = height
        self.corner = CORNER_RADIUS * scale
        # Whole pixels that the corner arcs can touch.
        self.corner_pixels = int(math.ceil(self.corner))
        cx = width / 2.0
        cy = height / 2.0
        self.discs = [(cx + dx * scale, cy + dy * scale, radius * scale, colour, opacity)
                      for dx, dy, radius, colour, opacity in DISCS]

    def sea_colour(self, y):
        t = y / float(self.height - 1)
        return tuple(lerp(SEA_TOP[i], SEA_BOTTOM[i], t) for i in range(3))

    def background_row(self, y):
        """One RGBA row of the rounded square; corners fade out to transparent."""
        width, height, corner = self.width, self.height, self.corner
        r, g, b = self.sea_colour(y)
        row = bytearray(bytes((r, g, b, 255)) * width)
        py = y + 0.5
        if corner <= py <= height - corner:
            return row
        cy = corner if py < corner else height - corner
        reach = self.corner_pixels
        for x in list(range(0, reach)) + list(range(width - reach, width)):
            px = x + 0.5
            if corner <= px <= width - corner:
                continue
            cx = corner if px < corner else width - corner
            dist = math.hypot(px - cx, py - cy)
            cover = clamp01(corner - dist + 0.5)
            row[4 * x + 3] = int(round(255 * cover))
        return row

    def draw_disc(self, row, y, cx, cy, radius, colour, opacity):
        """Paints the part of one disc that falls on row y, with smooth edges."""
        dy = y + 0.5 - cy
        outer = radius + 0.5
        if abs(dy) >= outer:
            return
        half_out = math.sqrt(outer * outer - dy * dy)
        inner = radius - 0.5
        half_in = math.sqrt(inner * inner - dy * dy) if inner > abs(dy) else -1.0
        x_lo = max(0, int(math.floor(cx - half_out - 0.5)))
        x_hi = min(self.width - 1, int(math.ceil(cx + half_out - 0.5)))
        if half_in >= 0:
            # Pixels whose centres lie inside the inner circle are fully covered.
            full_lo = int(math.ceil(cx - half_in - 0.5))
            full_hi = int(math.floor(cx + half_in - 0.5))
        else:
            full_lo, full_hi = 1, 0
        if full_lo <= full_hi and opacity >= 1.0:
            # The discs lie inside the opaque part of the square, so alpha stays 255.
            solid = bytes((colour[0], colour[1], colour[2], 255))
            row[4 * full_lo:4 * (full_hi + 1)] = solid * (full_hi - full_lo + 1)
        elif full_lo <= full_hi:
            for x in range(full_lo, full_hi + 1):
                blend(row, x, colour, opacity)
        for x in range(x_lo, x_hi + 1):
            if full_lo <= x <= full_hi:
                continue
            dist = math.hypot(x + 0.5 - cx, dy)
            cover = clamp01(radius - dist + 0.5) * opacity
            if cover > 0.0:
                blend(row, x, colour, cover)

    def png(self):
        compressor = zlib.compressobj(9)
        parts = []
        for y in range(self.height):
            row = self.background_row(y)
            for cx, cy, radius, colour, opacity in self.discs:
                self.draw_disc(row, y, cx, cy, radius, colour, opacity)
            parts.append(compressor.compress(b"\x00" + bytes(row)))  # filter type 0
        parts.append(compressor.flush())

        # Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                + png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def blend(row, x, colour, alpha):
    i = 4 * x
    for c in range(3):
        row[i + c] = int(round(row[i + c] + (colour[c] - row[i + c]) * alpha))


def png_chunk(kind, data):
    chunk = struct.pack(">I", len(data)) + kind + data
    return chunk + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    args = list(argv)
    side = None
    if args[:1] == ["--size"]:
        if len(args) < 2 or not args[1].isdigit() or not MIN_SIDE <= int(args[1]) <= MAX_SIDE:
            sys.stderr.write("make_icon.py: --size takes a side of %d to %d pixels\n"
                             % (MIN_SIDE, MAX_SIDE))
            return 2
        side = int(args[1])
        args = args[2:]
    if len(args) > 1:
        sys.stderr.write(__doc__)
        return 2
    out = args[0] if args else os.path.join(here, "..", "resources", "appicon.png")

    if side is None:
        drawing = Drawing(WIDTH, HEIGHT, 1.0)
    else:
        # The square follows the large drawing's height; the emblem keeps its
        # proportions and stays centred.
        drawing = Drawing(side, side, side / float(HEIGHT))
    png = drawing.png()
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    with open(out, "wb") as f:
        f.write(png)
    print("wrote %s (%d x %d, %d bytes)" % (os.path.normpath(out), drawing.width, drawing.height,
                                            len(png)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
