#!/usr/bin/env python3
"""Draws the About box's picture "ABOUT" and the string browser's navigation
glyphs "NAVBTNS" (resources/data/PNG/ABOUT.png and NAVBTNS.png).

ABOUT is 128 x 128: a sheet of paper with lines of text and a quill over it,
on white. NAVBTNS is 96 x 16: six 16 x 16 glyphs side by side, black on
white (white is background, the browser recolours both), in the order of the
browser's buttons: first page, page up, line up, line down, page down, last
page.

Standard library only. Run it with no arguments to rewrite the PNGs;
--check compares instead.
"""
import math
import os
import struct
import sys
import zlib


def png_bytes(pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


# ---- NAVBTNS ----------------------------------------------------------------

# One character a pixel: "#" black, "." white. Each glyph is 16 x 16.
UP = [
    "................",
    "................",
    "................",
    "................",
    "................",
    ".......#........",
    "......###.......",
    ".....#####......",
    "....#######.....",
    "...#########....",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
]
PAGE_UP = [
    "................",
    "................",
    "................",
    ".......#........",
    "......###.......",
    ".....#####......",
    "....#######.....",
    "...#########....",
    ".......#........",
    "......###.......",
    ".....#####......",
    "....#######.....",
    "...#########....",
    "................",
    "................",
    "................",
]
FIRST = [
    "................",
    "................",
    "................",
    "...#########....",
    "...#########....",
    "................",
    ".......#........",
    "......###.......",
    ".....#####......",
    "....#######.....",
    "...#########....",
    "................",
    "................",
    "................",
    "................",
    "................",
]


def flipped(art):
    return list(reversed(art))


def nav_strip():
    glyphs = [FIRST, PAGE_UP, UP, flipped(UP), flipped(PAGE_UP), flipped(FIRST)]
    rows = []
    for y in range(16):
        row = []
        for art in glyphs:
            assert len(art) == 16 and all(len(line) == 16 for line in art)
            row += [(0, 0, 0) if c == "#" else (255, 255, 255) for c in art[y]]
        rows.append(row)
    return rows


# ---- ABOUT ------------------------------------------------------------------

SIZE = 128
SAMPLES = 4  # per axis, for smooth edges


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


PAPER = [(22, 14), (92, 14), (106, 28), (106, 116), (22, 116)]
FOLD = [(92, 14), (106, 28), (92, 28)]
TEXT_LINES = [(32, 40, 96), (32, 52, 96), (32, 64, 88), (32, 76, 96), (32, 88, 70), (32, 100, 84)]


def quill_shape(x, y):
    # A feather along the line from (118, 6) to (54, 98): distance along (t)
    # and across (d) the shaft.
    ax, ay, bx, by = 118.0, 6.0, 54.0, 98.0
    vx, vy = bx - ax, by - ay
    length = math.hypot(vx, vy)
    ux, uy = vx / length, vy / length
    t = (x - ax) * ux + (y - ay) * uy
    d = (x - ax) * -uy + (y - ay) * ux
    if t < 0 or t > length:
        return None
    if t > length - 10:
        # the nib
        if abs(d) < 1.6 * (length - t) / 10 + 0.2:
            return (40, 40, 48)
        return None
    if abs(d) < 1.0:
        return (120, 84, 40)  # the shaft
    width = 14 * math.sin(math.pi * min(1.0, t / (length - 18)))
    if -width * 0.8 < d < width:
        shade = 0.75 + 0.25 * math.cos(t / 3.0)
        return (int(52 * shade), int(96 * shade), int(170 * shade))
    return None


def about_colour(x, y):
    q = quill_shape(x, y)
    if q:
        return q
    if inside_polygon(x, y, FOLD):
        return (214, 214, 222)
    if inside_polygon(x, y, PAPER):
        for lx, ly, rx in TEXT_LINES:
            if lx <= x <= rx and ly <= y <= ly + 3:
                return (120, 124, 140)
        return (250, 250, 246)
    # the paper's shadow
    if inside_polygon(x - 3, y - 3, PAPER):
        return (200, 200, 204)
    return (255, 255, 255)


def about_picture():
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = about_colour(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    for k in range(3):
                        total[k] += c[k]
            n = SAMPLES * SAMPLES
            row.append(tuple((v + n // 2) // n for v in total))
        rows.append(row)
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "data", "PNG")
    outputs = {"ABOUT.png": png_bytes(about_picture()), "NAVBTNS.png": png_bytes(nav_strip())}
    if "--check" in sys.argv[1:]:
        for name, data in outputs.items():
            with open(os.path.join(folder, name), "rb") as f:
                if f.read() != data:
                    raise SystemExit(f"{name} is not what this script draws")
        return
    os.makedirs(folder, exist_ok=True)
    for name, data in outputs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
