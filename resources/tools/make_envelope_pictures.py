#!/usr/bin/env python3
"""Draws the pictures of the Envelopes dialog.

ENVFEED (resources/data/PNG/ENVFEED.png): 12 cells of 48 x 48 pixels side by
side, one per feed method and face: cells 0-5 face up, cells 6-11 face down,
each group in the order of the feed methods 0-5. A cell shows the printer's
feed slot (a dark bar at the top) with the paper path under it, and the
envelope where the method puts it: methods 0-2 narrow edge first at the left,
the centre and the right of the path; methods 3-5 long edge first at the
left, fed at the top, the middle and the bottom of the path. Face up shows the
address lines and the stamp; face down the flap.

ENVBTNS (resources/data/PNG/ENVBTNS.png): 32 x 16, two 16 x 16 glyphs of the
dialog's small buttons: 0 an address book (choosing addresses), 1 a
magnifying glass over a page (the full preview). Pixels of RGB (128, 128, 0)
are background.

Run it with no arguments to rewrite the PNG files; --check compares instead.
"""
import os
import struct
import sys
import zlib

BACKGROUND = (128, 128, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (96, 96, 96)
LIGHT = (208, 208, 208)
PATH = (232, 232, 232)
RED = (208, 32, 32)
BLUE = (32, 80, 200)
CELL = 48


def blank(width, height, colour):
    return [[colour] * width for _ in range(height)]


def rect(pixels, x0, y0, x1, y1, fill=None, frame=None):
    for y in range(y0, y1):
        for x in range(x0, x1):
            edge = x in (x0, x1 - 1) or y in (y0, y1 - 1)
            if edge and frame:
                pixels[y][x] = frame
            elif fill:
                pixels[y][x] = fill


def envelope(pixels, x0, y0, w, h, face_up):
    rect(pixels, x0, y0, x0 + w, y0 + h, WHITE, BLACK)
    if face_up:
        # The stamp in the top right corner, the address lines in the middle.
        rect(pixels, x0 + w - 6, y0 + 2, x0 + w - 2, y0 + 6, RED)
        lines = 3 if h >= 14 else 2
        for i in range(lines):
            y = y0 + h // 2 - lines + 2 * i
            for x in range(x0 + w // 3, x0 + w - 4):
                pixels[y][x] = BLUE
    else:
        # The flap: a V from the top corners.
        depth = min(h - 2, w // 2)
        for i in range(depth):
            for x in (x0 + 1 + i * (w - 2) // (2 * depth), x0 + w - 2 - i * (w - 2) // (2 * depth)):
                if 0 <= x < len(pixels[0]):
                    pixels[y0 + 1 + i][x] = GREY


def feed_cell(method, face_up):
    p = blank(CELL, CELL, WHITE)
    # The paper path and the slot above it.
    rect(p, 6, 8, 42, 46, PATH, LIGHT)
    rect(p, 4, 4, 44, 8, GREY)
    if method <= 2:
        w, h = 12, 30
        x = {0: 7, 1: (48 - w) // 2, 2: 41 - w}[method]
        envelope(p, x, 9, w, h, face_up)
    else:
        w, h = 30, 14
        y = {3: 9, 4: 9 + (36 - h) // 2, 5: 45 - h}[method]
        envelope(p, 7, y, w, h, face_up)
    return p


def feed_strip():
    width = CELL * 12
    pixels = blank(width, CELL, BACKGROUND)
    for cell in range(12):
        art = feed_cell(cell % 6, cell < 6)
        for y in range(CELL):
            for x in range(CELL):
                pixels[y][cell * CELL + x] = art[y][x]
    return pixels


PALETTE = {'.': BACKGROUND, 'k': BLACK, 'w': WHITE, 'g': GREY, 'L': LIGHT, 'b': BLUE, 'r': RED,
           'y': (250, 214, 96), 'Y': (184, 134, 24)}

BUTTONS = [
    # 0: an address book
    [
        "................",
        "...kkkkkkkkkk...",
        "..kYyyyyyyyyYk..",
        "..kYywwwwwwyYk..",
        "..kYyyyyyyyyYkr.",
        "..kYyybbbbyyYkr.",
        "..kYyyyyyyyyYk..",
        "..kYyybbbyyyYkb.",
        "..kYyyyyyyyyYkb.",
        "..kYyybbbbyyYk..",
        "..kYyyyyyyyyYkg.",
        "..kYyyyyyyyyYkg.",
        "..kYyyyyyyyyYk..",
        "..kYYYYYYYYYYk..",
        "...kkkkkkkkkk...",
        "................",
    ],
    # 1: a magnifying glass over a page
    [
        "................",
        ".kkkkkkkk.......",
        ".kwwwwwwkk......",
        ".kwggggwkwk.....",
        ".kwwwkkkkkk.....",
        ".kwgkLLLLkk.....",
        ".kwkLwLLLLk.....",
        ".kwkLLLLLLk.....",
        ".kwkLLLLLLk.....",
        ".kwkLLLLLLk.....",
        ".kwgkLLLLkk.....",
        ".kwwwkkkkkkk....",
        ".kkkkkkkk.kkk...",
        "...........kkk..",
        "............kkk.",
        ".............k..",
    ],
]


def button_strip():
    pixels = blank(32, 16, BACKGROUND)
    for index, art in enumerate(BUTTONS):
        if len(art) != 16 or any(len(line) != 16 for line in art):
            raise SystemExit(f"button glyph {index}: expected 16 x 16 pixels")
        for y, line in enumerate(art):
            for x, ch in enumerate(line):
                pixels[y][16 * index + x] = PALETTE[ch]
    return pixels


def png_bytes(pixels):
    height, width = len(pixels), len(pixels[0])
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "data", "PNG")
    files = {"ENVFEED.png": png_bytes(feed_strip()), "ENVBTNS.png": png_bytes(button_strip())}
    for name, data in files.items():
        target = os.path.join(folder, name)
        if "--check" in sys.argv[1:]:
            with open(target, "rb") as f:
                if f.read() != data:
                    raise SystemExit(f"{target} is not what this script draws")
            continue
        os.makedirs(folder, exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
