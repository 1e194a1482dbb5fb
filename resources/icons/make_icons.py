#!/usr/bin/env python3
"""Draws the program's icon "MA": a white barcode label with a blue edge.

Writes ma-16.png ... ma-128.png (RGBA, 8 bits per channel) beside this file.
Bars are snapped to whole pixels so the small sizes stay crisp; edges are
smoothed by drawing at four times the size and averaging.
"""
import os
import struct
import zlib

SIZES = (16, 32, 48, 64, 128)
EDGE = (30, 110, 160, 255)
PAPER = (255, 255, 255, 255)
INK = (20, 20, 30, 255)
TEXT = (120, 120, 130, 255)
SUPER = 4

# bar/space widths in modules, starting with a bar
SMALL = [1, 1, 2, 1, 1, 1, 2, 1, 1]
LARGE = [1, 1, 2, 1, 1, 2, 2, 1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1]


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x >= x1 or y < y0 or y >= y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def draw(size):
    n = size * SUPER
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    top, bottom = round(0.16 * size), round(0.84 * size)
    outer = rounded_rect(0.04 * n, top * SUPER, 0.96 * n, bottom * SUPER, 0.10 * n)
    border = max(1, round(0.05 * size)) * SUPER
    inner = rounded_rect(0.04 * n + border, top * SUPER + border, 0.96 * n - border,
                         bottom * SUPER - border, max(0.10 * n - border, 0))
    for y in range(n):
        for x in range(n):
            if inner(x + 0.5, y + 0.5):
                px[y][x] = PAPER
            elif outer(x + 0.5, y + 0.5):
                px[y][x] = EDGE

    # bars, in whole pixels
    pattern = SMALL if size <= 32 else LARGE
    units = sum(pattern)
    room = round(0.64 * size)
    module = max(1, room // units)
    left = (size - module * units) // 2
    bar_top = top + max(2, round(0.14 * size))
    bar_bottom = bottom - max(2, round(0.24 * size)) if size >= 32 else bottom - 3
    x = left
    for i, w in enumerate(pattern):
        if i % 2 == 0:
            fill(px, x, bar_top, x + w * module, bar_bottom, INK)
        x += w * module
    if size >= 32:  # the human-readable line under the bars
        ty0 = bar_bottom + max(1, round(0.05 * size))
        ty1 = ty0 + max(2, round(0.06 * size))
        step = max(3, round(0.09 * size))
        for gx in range(left, left + module * units - step // 2, step):
            fill(px, gx, ty0, gx + step - max(1, step // 3), ty1, TEXT)
    return downsample(px, size)


def fill(px, x0, y0, x1, y1, colour):
    for y in range(y0 * SUPER, y1 * SUPER):
        for x in range(x0 * SUPER, x1 * SUPER):
            px[y][x] = colour


def downsample(px, size):
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for dy in range(SUPER):
                for dx in range(SUPER):
                    r, g, b, a = px[y * SUPER + dy][x * SUPER + dx]
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(acc[3] / SUPER ** 2),))
        out.append(row)
    return out


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)  # RGBA, 8 bits per channel
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for s in SIZES:
        write_png(os.path.join(here, f"ma-{s}.png"), draw(s))
