#!/usr/bin/env python3
"""Draws the application icon, resources/appicon.png.

A porthole emblem: a rounded deep-sea square, a white ring, a dark rim and a
warm lens with a small highlight. 2517 x 2591 pixels, 8-bit RGBA, written
with the standard library only (zlib + struct). The output is the same on
every run, so the committed PNG can be checked against this script.

Usage: python3 scripts/make_icon.py [output.png]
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

CENTRE_X = WIDTH / 2.0
CENTRE_Y = HEIGHT / 2.0

# Discs drawn over the background in order: (cx, cy, radius, colour, opacity).
DISCS = [
    (CENTRE_X, CENTRE_Y, 930.0, RING, 1.0),
    (CENTRE_X, CENTRE_Y, 790.0, RIM, 1.0),
    (CENTRE_X, CENTRE_Y, 470.0, LENS, 1.0),
    (CENTRE_X, CENTRE_Y, 250.0, LENS_CORE, 1.0),
    (CENTRE_X - 190.0, CENTRE_Y - 200.0, 105.0, HIGHLIGHT, 0.85),
]


def lerp(a, b, t):
    return int(round(a + (b - a) * t))


def sea_colour(y):
    t = y / float(HEIGHT - 1)
    return tuple(lerp(SEA_TOP[i], SEA_BOTTOM[i], t) for i in range(3))


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def background_row(y):
    """One RGBA row of the rounded square; corners fade out to transparent."""
    r, g, b = sea_colour(y)
    row = bytearray(bytes((r, g, b, 255)) * WIDTH)
    py = y + 0.5
    if CORNER_RADIUS <= py <= HEIGHT - CORNER_RADIUS:
        return row
    cy = CORNER_RADIUS if py < CORNER_RADIUS else HEIGHT - CORNER_RADIUS
    for x in list(range(0, CORNER_RADIUS)) + list(range(WIDTH - CORNER_RADIUS, WIDTH)):
        px = x + 0.5
        cx = CORNER_RADIUS if px < CORNER_RADIUS else WIDTH - CORNER_RADIUS
        dist = math.hypot(px - cx, py - cy)
        cover = clamp01(CORNER_RADIUS - dist + 0.5)
        row[4 * x + 3] = int(round(255 * cover))
    return row


def blend(row, x, colour, alpha):
    i = 4 * x
    for c in range(3):
        row[i + c] = int(round(row[i + c] + (colour[c] - row[i + c]) * alpha))


def draw_disc(row, y, cx, cy, radius, colour, opacity):
    """Paints the part of one disc that falls on row y, with smooth edges."""
    dy = y + 0.5 - cy
    outer = radius + 0.5
    if abs(dy) >= outer:
        return
    half_out = math.sqrt(outer * outer - dy * dy)
    inner = radius - 0.5
    half_in = math.sqrt(inner * inner - dy * dy) if inner > abs(dy) else -1.0
    x_lo = max(0, int(math.floor(cx - half_out - 0.5)))
    x_hi = min(WIDTH - 1, int(math.ceil(cx + half_out - 0.5)))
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


def png_chunk(kind, data):
    chunk = struct.pack(">I", len(data)) + kind + data
    return chunk + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "appicon.png")

    compressor = zlib.compressobj(9)
    parts = []
    for y in range(HEIGHT):
        row = background_row(y)
        for cx, cy, radius, colour, opacity in DISCS:
            draw_disc(row, y, cx, cy, radius, colour, opacity)
        parts.append(compressor.compress(b"\x00" + bytes(row)))  # filter type 0
    parts.append(compressor.flush())

    # Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(parts))
           + png_chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)
    print("wrote %s (%d x %d, %d bytes)" % (os.path.normpath(out), WIDTH, HEIGHT, len(png)))


if __name__ == "__main__":
    main()
