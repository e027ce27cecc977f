#!/usr/bin/env python3
"""Draws the picture of the quick personalization wizard's left strip.

Written to resources/data/PNG/PERSONALIZE.png (96 x 96): a program window
with a title bar, a row of toolbar buttons and a page, and in front of it a
painter's palette with six dabs of colour and a brush laid across it. The
background is the strip's own (0xF0F0F0), so the picture blends into it.

Run it with no arguments to rewrite the PNG file; --check compares instead.
"""
import math
import os
import struct
import sys
import zlib

W, H = 96, 96
BACK = (240, 240, 240)
FRAME = (0, 0, 128)  # the strip's text colour, 0x800000 as BBGGRR
TITLE = (70, 100, 170)
BAR = (214, 222, 236)
PAGE = (255, 255, 255)
LINE = (170, 176, 190)
WOOD = (206, 160, 98)
WOOD_DARK = (150, 104, 52)
HANDLE = (180, 40, 40)
FERRULE = (190, 190, 196)
BRISTLE = (60, 40, 30)
DABS = [(220, 40, 40), (240, 180, 30), (60, 170, 70), (40, 110, 210), (150, 70, 190), (250, 250, 250)]
BUTTONS = [(220, 80, 80), (90, 170, 90), (80, 120, 220), (230, 190, 60)]


def canvas():
    return [[BACK] * W for _ in range(H)]


def put(p, x, y, colour):
    if 0 <= y < H and 0 <= x < W:
        p[y][x] = colour


def rect(p, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(p, x, y, colour)


def frame(p, x0, y0, x1, y1, colour):
    for x in range(x0, x1):
        put(p, x, y0, colour)
        put(p, x, y1 - 1, colour)
    for y in range(y0, y1):
        put(p, x0, y, colour)
        put(p, x1 - 1, y, colour)


def ellipse(p, cx, cy, rx, ry, colour):
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                put(p, x, y, colour)


def thick_line(p, x0, y0, x1, y1, width, colour):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        ellipse(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, colour)


def draw():
    p = canvas()
    # The program window.
    rect(p, 6, 8, 78, 70, PAGE)
    rect(p, 6, 8, 78, 16, TITLE)
    rect(p, 6, 16, 78, 26, BAR)
    for i, colour in enumerate(BUTTONS):
        rect(p, 10 + i * 10, 18, 17 + i * 10, 24, colour)
    for row in range(6):
        y = 32 + row * 6
        rect(p, 14, y, 70 - (row % 3) * 10, y + 2, LINE)
    frame(p, 6, 8, 78, 70, FRAME)
    # The palette: an oval board with a thumb hole, its dabs along the rim.
    ellipse(p, 52, 70, 38, 22, WOOD_DARK)
    ellipse(p, 52, 69, 36, 20, WOOD)
    ellipse(p, 66, 76, 5, 4, BACK)
    for i, colour in enumerate(DABS):
        a = math.pi * (1.05 + 0.16 * i)
        x = 52 + 26 * math.cos(a) + 4
        y = 69 + 12 * math.sin(a) + 2
        ellipse(p, x, y, 4.5, 3.5, (40, 40, 40))
        ellipse(p, x, y, 3.5, 2.6, colour)
    # The brush across it.
    thick_line(p, 88, 52, 62, 80, 4, HANDLE)
    thick_line(p, 62, 80, 57, 85, 5, FERRULE)
    thick_line(p, 57, 85, 52, 91, 4, BRISTLE)
    return p


def png_bytes(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "PNG", "PERSONALIZE.png")
    data = png_bytes(draw())
    if "--check" in sys.argv[1:]:
        with open(out, "rb") as f:
            if f.read() != data:
                print("PERSONALIZE.png differs from what the script draws", file=sys.stderr)
                sys.exit(1)
        return
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
