#!/usr/bin/env python3
"""Draws the print preview's toolbar bitmaps and its magnifier cursor.

Writes HP_BACK.png ... HP_FOLDER.png (24 x 24) and HP_GLASS.png (32 x 32,
hot spot at the top-left corner) beside this file, RGBA with a transparent
background so that the toolbar's own colour shows through.

Straight edges are snapped to whole pixels and arrows are drawn pixel by
pixel, so the pictures stay crisp at their real size; only round parts
(lenses, arcs) are smoothed, by sampling each pixel sixteen times.

    make_bitmaps.py [--sheet FILE]   also writes an 8x enlarged sheet of all pictures
"""
import math
import os
import struct
import sys
import zlib

CLEAR = (0, 0, 0, 0)
OUTLINE = (60, 64, 72, 255)
PAPER = (255, 255, 255, 255)
PAPER_BEHIND = (222, 226, 232, 255)
FOLD = (200, 204, 212, 255)
LINES = (160, 166, 178, 255)
ACCENT = (40, 120, 215, 255)
ACCENT_EDGE = (20, 70, 140, 255)
METAL = (190, 194, 200, 255)
METAL_DARK = (120, 124, 132, 255)
METAL_LIGHT = (225, 228, 232, 255)
LENS = (205, 228, 248, 200)
CURSOR_LENS = (215, 235, 250, 160)
GLINT = (255, 255, 255, 230)
FOLDER = (245, 200, 90, 255)
FOLDER_BACK = (225, 170, 60, 255)
FOLDER_EDGE = (150, 105, 30, 255)
WOOD = (175, 120, 70, 255)
WOOD_EDGE = (105, 65, 35, 255)
KNOB = (240, 210, 120, 255)
DOORWAY = (45, 40, 40, 255)
LAMP = (60, 190, 90, 255)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)

SAMPLES = 4  # per side of a pixel, for the smoothed shapes


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[CLEAR] * size for _ in range(size)]

    # --- whole pixels -------------------------------------------------------
    def dot(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = over(colour, self.px[y][x], 1.0)

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the pixels x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, colour)

    def frame(self, x0, y0, x1, y1, edge, inside=None):
        """A one-pixel border around x0..x1-1, y0..y1-1, optionally filled."""
        self.rect(x0, y0, x1, y1, edge)
        if inside is not None:
            self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside)

    def mask(self, pixels, colour, edge=None):
        """Paints a set of (x, y) pixels, with a one-pixel edge around it."""
        if edge is not None:
            for x, y in grow(pixels) - pixels:
                self.dot(x, y, edge)
        for x, y in pixels:
            self.dot(x, y, colour)

    # --- smoothed shapes ----------------------------------------------------
    def shape(self, inside, colour):
        """Paints the region where inside(x, y) holds, in pixel units."""
        step = 1.0 / SAMPLES
        for y in range(self.size):
            for x in range(self.size):
                hits = sum(1 for sy in range(SAMPLES) for sx in range(SAMPLES)
                           if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step))
                if hits:
                    self.px[y][x] = over(colour, self.px[y][x], hits / SAMPLES ** 2)


def over(colour, under, coverage):
    """colour laid over under with the given coverage (Porter-Duff over)."""
    a = colour[3] / 255 * coverage
    b = under[3] / 255 * (1 - a)
    out = a + b
    if out <= 0:
        return CLEAR
    rgb = tuple(round((colour[i] * a + under[i] * b) / out) for i in range(3))
    return rgb + (round(out * 255),)


def grow(pixels):
    """The pixels and their four neighbours."""
    out = set(pixels)
    for x, y in pixels:
        out.update({(x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)})
    return out


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def bar(x0, y0, x1, y1, half_width):
    """A thick straight stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half_width ** 2
    return inside


def glint(cx, cy, r, width):
    """A short arc at the upper left of a lens centred at (cx, cy)."""
    return lambda x, y: (ring(cx, cy, r, r - width)(x, y)
                         and -2.9 < math.atan2(y - cy, x - cx) < -1.75)


# --- arrows, pixel by pixel -------------------------------------------------

def arrow(tip_x, mid_y, head, shaft_length, shaft_half, direction):
    """A straight arrow on row mid_y (between rows mid_y-1 and mid_y): a 45-degree
    head of half-height head, then a shaft of half-height shaft_half.
    direction is -1 (pointing left) or +1 (pointing right)."""
    pixels = set()
    for i in range(head):  # columns of the head, from the tip inward
        x = tip_x - direction * i
        for y in range(mid_y - i - 1, mid_y + i + 1):
            pixels.add((x, y))
    for i in range(head, head + shaft_length):
        x = tip_x - direction * i
        for y in range(mid_y - shaft_half, mid_y + shaft_half):
            pixels.add((x, y))
    return pixels


def triangle(tip_x, mid_y, head, direction):
    """A solid 45-degree triangle pointing left (-1) or right (+1)."""
    return arrow(tip_x, mid_y, head, 0, 0, direction)


# --- common parts -----------------------------------------------------------

def page(c, x0, y0, x1, y1, paper=PAPER, fold=4, lines=True):
    """A page x0..x1-1, y0..y1-1 with a folded top-right corner and text lines."""
    c.frame(x0, y0, x1, y1, OUTLINE, paper)
    # the folded corner: cut the outline along a diagonal, fold below it
    for i in range(fold):
        for x in range(x1 - fold + i, x1):
            c.px[y0 + i][x] = CLEAR
    for i in range(fold + 1):
        c.dot(x1 - fold - 1 + i, y0 + i, OUTLINE)
    for y in range(y0 + 1, y0 + fold):
        c.rect(x1 - fold, y, x1 - fold + (y - y0), y + 1, FOLD)
    c.rect(x1 - fold - 1, y0 + fold, x1, y0 + fold + 1, OUTLINE)
    c.rect(x1 - fold - 1, y0 + 1, x1 - fold, y0 + fold, OUTLINE)
    if lines:
        for y in range(y0 + fold + 3, y1 - 2, 2):
            c.rect(x0 + 3, y, x1 - 3, y + 1, LINES)


def magnifier(c, cx, cy, r, handle_to, rim=OUTLINE, rim_width=1.6, handle=OUTLINE,
              handle_width=1.6):
    """A lens of radius r centred at (cx, cy) with a handle towards handle_to."""
    hx, hy = handle_to
    dx, dy = hx - cx, hy - cy
    length = math.hypot(dx, dy)
    sx, sy = cx + dx / length * (r + 0.5), cy + dy / length * (r + 0.5)
    c.shape(bar(sx, sy, hx, hy, handle_width), handle)
    c.shape(disc(cx, cy, r - rim_width + 0.3), LENS)
    c.shape(ring(cx, cy, r, r - rim_width), rim)
    c.shape(glint(cx, cy, r - rim_width - 1.2, 1.1), GLINT)


# --- the pictures -----------------------------------------------------------

def hp_back():
    c = Canvas(24)
    page(c, 8, 2, 21, 22)
    c.mask(arrow(2, 12, 6, 8, 2, -1), ACCENT, ACCENT_EDGE)
    return c


def hp_next():
    c = Canvas(24)
    page(c, 3, 2, 16, 22)
    c.mask(arrow(21, 12, 6, 8, 2, +1), ACCENT, ACCENT_EDGE)
    return c


def two_pages(c, x0, y0):
    """A page with another behind it, up and to the right; 14 x 20 in all."""
    page(c, x0 + 3, y0, x0 + 14, y0 + 16, PAPER_BEHIND, fold=3, lines=False)
    page(c, x0, y0 + 4, x0 + 11, y0 + 20, fold=3)


def hp_top():
    c = Canvas(24)
    two_pages(c, 9, 2)
    first = {(x, y) for x in range(1, 3) for y in range(8, 16)}
    c.mask(first | triangle(3, 12, 4, -1) | triangle(7, 12, 4, -1), ACCENT, ACCENT_EDGE)
    return c


def hp_end():
    c = Canvas(24)
    two_pages(c, 1, 2)
    last = {(x, y) for x in range(21, 23) for y in range(8, 16)}
    c.mask(triangle(16, 12, 4, +1) | triangle(20, 12, 4, +1) | last, ACCENT, ACCENT_EDGE)
    return c


def hp_gopage():
    c = Canvas(24)
    page(c, 1, 9, 11, 23, PAPER_BEHIND, fold=3, lines=False)
    page(c, 13, 9, 23, 23, fold=3)
    # an arc from the first page over to the other, its head pointing down into it
    cx, cy = 11.5, 12.0
    arc = {(x, y) for x in range(24) for y in range(int(cy))
           if 4.9 ** 2 <= (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 7.6 ** 2
           and x < 18}
    head = set()
    for i in range(4):  # rows of the head, from its tip upward
        head.update((x, 16 - i) for x in range(17 - i - 1, 17 + i + 1))
    c.mask(arc | head, ACCENT, ACCENT_EDGE)
    return c


def hp_thumbnail():
    c = Canvas(24)
    c.rect(0, 0, 8, 8, ACCENT)  # the first one is the page shown: marked
    for top, edge in ((1, ACCENT_EDGE), (9, OUTLINE), (17, OUTLINE)):
        c.frame(1, top, 7, top + 6, edge, PAPER)
        c.rect(2, top + 2, 6, top + 3, LINES)
    page(c, 10, 2, 23, 22)
    return c


def hp_zoom():
    c = Canvas(24)
    page(c, 2, 1, 16, 21)
    magnifier(c, 13.0, 12.0, 5.5, (21.5, 20.5), handle_width=1.5)
    return c


def hp_print():
    c = Canvas(24)
    c.frame(6, 1, 18, 10, OUTLINE, PAPER)  # the sheet going in
    c.rect(8, 4, 16, 5, LINES)
    c.rect(8, 6, 16, 7, LINES)
    c.frame(1, 8, 23, 19, OUTLINE, METAL)  # the body
    c.rect(2, 9, 22, 10, METAL_LIGHT)
    c.rect(4, 15, 20, 16, METAL_DARK)  # the slot
    c.rect(18, 11, 20, 13, LAMP)
    c.frame(5, 15, 19, 23, OUTLINE, PAPER)  # the sheet coming out
    c.rect(7, 18, 17, 19, LINES)
    c.rect(7, 20, 14, 21, LINES)
    return c


def hp_save():
    c = Canvas(24)
    # the body with its cut corner
    c.frame(2, 2, 22, 22, ACCENT_EDGE, ACCENT)
    for i in range(3):
        for x in range(19 + i, 22):
            c.px[2 + i][x] = CLEAR
    for i in range(4):
        c.dot(18 + i, 2 + i, ACCENT_EDGE)
    c.frame(7, 2, 17, 9, ACCENT_EDGE, METAL)  # the shutter
    c.rect(13, 3, 15, 8, METAL_DARK)
    c.frame(5, 12, 19, 22, ACCENT_EDGE, PAPER)  # the label
    c.rect(7, 15, 17, 16, LINES)
    c.rect(7, 18, 17, 19, LINES)
    return c


def hp_close():
    c = Canvas(24)
    c.frame(9, 1, 20, 23, WOOD_EDGE, DOORWAY)  # the frame and the dark way in
    c.rect(10, 22, 19, 23, WOOD_EDGE)
    # the leaf, swung open on its hinge at the right of the frame
    leaf = set()
    for x in range(20, 23):
        shift = x - 19
        leaf.update((x, y) for y in range(1 + shift, 23 - shift))
    c.mask(leaf, WOOD, WOOD_EDGE)
    c.rect(21, 11, 22, 13, KNOB)
    c.mask(arrow(15, 12, 5, 10, 2, +1), ACCENT, ACCENT_EDGE)
    return c


def hp_folder():
    c = Canvas(24)
    # back with its tab, then the front flap
    c.frame(1, 4, 10, 7, FOLDER_EDGE, FOLDER_BACK)
    c.frame(1, 6, 22, 20, FOLDER_EDGE, FOLDER_BACK)
    c.frame(1, 9, 22, 20, FOLDER_EDGE, FOLDER)
    magnifier(c, 14.0, 12.5, 5.0, (21.5, 20.5), handle_width=1.5)
    return c


def hp_glass():
    """The magnifier cursor: the glass at the top-left, where the hot spot is,
    drawn in black with a white edge so it shows on any background."""
    c = Canvas(32)
    cx, cy, r = 10.0, 10.0, 8.5
    c.shape(bar(cx + 6.0, cy + 6.0, 28.5, 28.5, 3.6), WHITE)
    c.shape(disc(cx, cy, r + 1.3), WHITE)
    c.shape(bar(cx + 6.5, cy + 6.5, 28.0, 28.0, 2.4), BLACK)
    c.shape(disc(cx, cy, r - 1.8), CURSOR_LENS)
    c.shape(ring(cx, cy, r, r - 2.0), BLACK)
    c.shape(glint(cx, cy, r - 3.4, 1.3), WHITE)
    return c


PICTURES = {
    "HP_BACK": hp_back,
    "HP_NEXT": hp_next,
    "HP_TOP": hp_top,
    "HP_END": hp_end,
    "HP_GOPAGE": hp_gopage,
    "HP_THUMBNAIL": hp_thumbnail,
    "HP_ZOOM": hp_zoom,
    "HP_PRINT": hp_print,
    "HP_SAVE": hp_save,
    "HP_CLOSE": hp_close,
    "HP_FOLDER": hp_folder,
    "HP_GLASS": hp_glass,
}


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


def contact_sheet(pictures, scale=8, columns=4):
    """The pictures in a grid: each enlarged on a checkerboard, with its real
    size below on a light, a beige and a dark toolbar colour."""
    pad = 8
    cell = 32 * scale
    tile_w, tile_h = cell + pad, cell + pad + 32 + pad
    rows_n = (len(pictures) + columns - 1) // columns
    width, height = pad + columns * tile_w, pad + rows_n * tile_h
    sheet = [[(90, 90, 90, 255)] * width for _ in range(height)]
    for n, rows in enumerate(pictures):
        size = len(rows)
        left = pad + (n % columns) * tile_w
        top = pad + (n // columns) * tile_h
        for y in range(size * scale):
            for x in range(size * scale):
                check = (200, 200, 200) if (x // 16 + y // 16) % 2 else (235, 235, 235)
                sheet[top + y][left + x] = over(rows[y // scale][x // scale], check + (255,), 1.0)
        for k, back in enumerate(((240, 240, 240, 255), (212, 208, 200, 255), (50, 50, 54, 255))):
            x0, y0 = left + k * (size + pad), top + cell + pad
            for y in range(size):
                for x in range(size):
                    sheet[y0 + y][x0 + x] = over(rows[y][x], back, 1.0)
    return sheet


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    drawn = {name: draw().px for name, draw in PICTURES.items()}
    for name, rows in drawn.items():
        write_png(os.path.join(here, name + ".png"), rows)
    if len(sys.argv) == 3 and sys.argv[1] == "--sheet":
        write_png(sys.argv[2], contact_sheet(list(drawn.values())))
