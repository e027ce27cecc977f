#!/usr/bin/env python3
"""Draws the pictures of the two-sided printing wizard and turn-over prompt.

Written to resources/data/PNG/:

DPLXMAIN1 (128 x 80): a printer seen from the front with its input tray at
the back, a sheet standing in the tray, the sheet's corner curled towards the
viewer so that its reverse side shows.
DPLXMAIN2 (128 x 80): the same printer with the output tray in front of it
and a sheet lying in the tray.
Overlays, each drawn on a background that the program leaves transparent
(the colour of the overlay's bottom-right pixel):
  DPLX1: text lines on the sheet's front side (the printer prints on it);
  DPLX2: text lines on the curled corner, the sheet's reverse side;
  DPLX3: the word "UP" with an arrow pointing up;
  DPLX4: the word "DOWN" with an arrow pointing down;
  DPLX5: a stack of sheets in the input tray;
  DPLX6: text lines on the sheet in the output tray (printed side up);
  DPLX7: the next sheet leaving the printer towards the output tray (alone,
  the sheet in the tray shows its blank side: printed side down).
DPLX1-5 go to the base's bottom-right corner, DPLX6 and DPLX7 to (1, 1), as
the program composes them; every overlay here is as large as the place it
covers, so its drawing lines up with the base's.
BINDING1 and BINDING2 (96 x 72): a two-sided book bound on its long edge,
and a tablet bound on its short edge whose back pages are upside down.

Run it with no arguments to rewrite the PNG files; --check compares instead;
--sheet FILE writes a contact sheet of every picture and of the composed
pictures of the codes the program uses. --golden FOLDER writes the composed
pictures as duplex-CODE.png for the tests.
"""
import os
import struct
import sys
import zlib

W, H = 128, 80
KEY = (255, 0, 255)  # the overlays' transparent colour
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (64, 64, 64)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
LIGHT = (224, 224, 224)
PAPER = (250, 250, 244)
SHADE = (200, 200, 190)
INK = (32, 64, 176)
RED = (200, 32, 32)
GREEN = (24, 136, 48)
BACK = (236, 240, 248)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def put(p, x, y, colour):
    if 0 <= y < len(p) and 0 <= x < len(p[0]):
        p[y][x] = colour


def rect(p, x0, y0, x1, y1, fill=None, frame=None):
    for y in range(y0, y1):
        for x in range(x0, x1):
            if frame and (x in (x0, x1 - 1) or y in (y0, y1 - 1)):
                put(p, x, y, frame)
            elif fill:
                put(p, x, y, fill)


def line(p, x0, y0, x1, y1, colour):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        put(p, x0, y0, colour)
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def quad(p, corners, fill, frame):
    """A convex quadrilateral, filled row by row, then framed."""
    ys = [c[1] for c in corners]
    for y in range(min(ys), max(ys) + 1):
        xs = []
        for i in range(4):
            (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
            if ay == by:
                if y == ay:
                    xs += [ax, bx]
                continue
            if min(ay, by) <= y <= max(ay, by):
                xs.append(ax + (bx - ax) * (y - ay) / (by - ay))
        if xs:
            for x in range(int(round(min(xs))), int(round(max(xs))) + 1):
                put(p, x, y, fill)
    for i in range(4):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
        line(p, ax, ay, bx, by, frame)


# A 5 x 7 font for the two words.
LETTERS = {
    'U': ["k...k", "k...k", "k...k", "k...k", "k...k", "k...k", ".kkk."],
    'P': ["kkkk.", "k...k", "k...k", "kkkk.", "k....", "k....", "k...."],
    'D': ["kkkk.", "k...k", "k...k", "k...k", "k...k", "k...k", "kkkk."],
    'O': [".kkk.", "k...k", "k...k", "k...k", "k...k", "k...k", ".kkk."],
    'W': ["k...k", "k...k", "k...k", "k.k.k", "k.k.k", "kk.kk", "k...k"],
    'N': ["k...k", "kk..k", "k.k.k", "k..kk", "k...k", "k...k", "k...k"],
}


def word(p, x, y, text, colour, scale=2):
    for ch in text:
        for row, bits in enumerate(LETTERS[ch]):
            for col, bit in enumerate(bits):
                if bit == 'k':
                    rect(p, x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale


# The geometry the pictures share.
SHEET = [(60, 6), (104, 6), (112, 30), (68, 30)]  # the sheet in the input tray (top face)
CURL = [(98, 22), (112, 30), (100, 30), (98, 22)]  # the corner turned over
OUT_SHEET = [(22, 60), (78, 60), (84, 74), (16, 74)]  # the sheet in the output tray


def printer(p, with_output_tray):
    # The input tray behind the printer.
    quad(p, [(56, 2), (108, 2), (118, 34), (66, 34)], LIGHT, GREY)
    # The body.
    rect(p, 8, 30, 120, 62, SILVER, DARK)
    rect(p, 9, 31, 119, 36, LIGHT)
    rect(p, 20, 44, 70, 48, DARK)  # the output slot
    rect(p, 96, 40, 112, 46, GREY, DARK)  # the panel
    put(p, 100, 43, GREEN)
    put(p, 101, 43, GREEN)
    if with_output_tray:
        quad(p, [(14, 58), (86, 58), (94, 76), (6, 76)], LIGHT, GREY)
    else:
        rect(p, 12, 62, 24, 66, DARK)
        rect(p, 104, 62, 116, 66, DARK)


def base1():
    p = canvas(W, H, WHITE)
    printer(p, False)
    quad(p, SHEET, PAPER, DARK)
    # The curled corner shows the reverse side.
    quad(p, [(98, 22), (112, 30), (102, 30), (100, 26)], BACK, DARK)
    return p


def base2():
    p = canvas(W, H, WHITE)
    printer(p, True)
    quad(p, OUT_SHEET, PAPER, DARK)
    return p


def text_lines(p, x0, x1, ys, slant):
    for i, y in enumerate(ys):
        shift = int(slant * (y - ys[0]))
        end = x1 - (8 if i == len(ys) - 1 else 0)
        line(p, x0 + shift, y, end + shift, y, INK)


def overlay(width=W, height=H):
    return canvas(width, height, KEY)


def dplx1():
    p = overlay()
    text_lines(p, 66, 96, [10, 14, 18, 22, 26], 0.33)
    return p


def dplx2():
    p = overlay()
    line(p, 101, 27, 106, 27, RED)
    line(p, 102, 29, 109, 29, RED)
    return p


def arrow(p, x, top, bottom, up, colour):
    rect(p, x - 1, top, x + 2, bottom, colour)
    tip = top if up else bottom - 1
    step = 1 if up else -1
    for i in range(6):
        line(p, x - i, tip + i * step, x + i, tip + i * step, colour)


def dplx3():
    p = overlay(40, 40)
    arrow(p, 8, 4, 34, True, RED)
    word(p, 16, 12, "UP", RED)
    return p


def dplx4():
    p = overlay(64, 40)
    arrow(p, 8, 4, 34, False, RED)
    word(p, 16, 12, "DOWN", RED)
    return p


def dplx5():
    p = overlay()
    # Sheets under the one in the tray, each a little lower.
    for k in (8, 6, 4, 2):
        quad(p, [(60 - k, 6 + k), (104 - k, 6 + k), (112 - k, 30 + k // 2), (68 - k, 30 + k // 2)], PAPER, GREY)
    quad(p, SHEET, PAPER, DARK)
    return p


def dplx6():
    p = overlay(W - 1, H - 1)
    # Placed at (1, 1): drawn one pixel up and left.
    for i, y in enumerate([63, 66, 69]):
        line(p, 26 - 1 - i, y - 1, 70 - 1 + i, y - 1, INK)
    return p


def dplx7():
    p = overlay(W - 1, H - 1)
    # The next sheet leaving the slot, and the way it goes; the sheet in the
    # tray is left as the base or DPLX6 shows it.
    rect(p, 24 - 1, 48 - 1, 66 - 1, 58 - 1, PAPER, DARK)
    for x in (80, 81, 82):
        line(p, x - 1, 44 - 1, x - 1, 54 - 1, RED)
    for i in range(4):
        line(p, 81 - i - 1, 54 + i - 1 - 4, 81 + i - 1, 54 + i - 1 - 4, RED)
    return p


def binding1():
    p = canvas(96, 72, WHITE)
    # An open book: two pages bound along their long edge in the middle.
    quad(p, [(8, 12), (46, 8), (46, 64), (8, 66)], PAPER, DARK)
    quad(p, [(50, 8), (88, 12), (88, 66), (50, 64)], PAPER, DARK)
    rect(p, 46, 6, 50, 66, GREY, DARK)
    for y in range(18, 60, 6):
        line(p, 14, y, 40, y - 2, INK)
        line(p, 56, y - 2, 82, y, INK)
    return p


def binding2():
    p = canvas(96, 72, WHITE)
    # A tablet bound along its short top edge; the back page reads upside down.
    rect(p, 20, 4, 76, 8, GREY, DARK)
    for x in range(24, 74, 6):
        rect(p, x, 2, x + 2, 10, DARK)
    quad(p, [(20, 8), (76, 8), (80, 38), (16, 38)], PAPER, DARK)
    rect(p, 16, 40, 80, 70, PAPER, DARK)
    for y in range(14, 36, 5):
        line(p, 26, y, 70, y, INK)
    word(p, 26, 44, "UP", BLACK, 1)
    # The back page's lines and its word turned over.
    for y in range(48, 68, 5):
        line(p, 26, y, 70, y, INK)
    flipped = canvas(12, 7, PAPER)
    word(flipped, 0, 0, "UP", BLACK, 1)
    for y in range(7):
        for x in range(12):
            if flipped[y][x] == BLACK:
                put(p, 70 - x, 66 - y, BLACK)
    return p


PICTURES = {
    "DPLXMAIN1": base1, "DPLXMAIN2": base2,
    "DPLX1": dplx1, "DPLX2": dplx2, "DPLX3": dplx3, "DPLX4": dplx4, "DPLX5": dplx5, "DPLX6": dplx6,
    "DPLX7": dplx7, "BINDING1": binding1, "BINDING2": binding2,
}

CODES = (1, 2, 3, 16, 20, 24, 64, 96)


def compose(code, drawn):
    """What the program composes for Code, done again here for the tests."""
    base = [row[:] for row in drawn["DPLXMAIN1" if code & 0x60 == 0 else "DPLXMAIN2"]]
    for bit in range(7):
        if not code & (1 << bit):
            continue
        over = drawn["DPLX%d" % (bit + 1)]
        oh, ow = len(over), len(over[0])
        key = over[oh - 1][ow - 1]
        x0, y0 = (1, 1) if bit >= 5 else (len(base[0]) - ow, len(base) - oh)
        for y in range(oh):
            for x in range(ow):
                if over[y][x] != key:
                    put(base, x0 + x, y0 + y, over[y][x])
    return base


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


def contact_sheet(drawn):
    tiles = [drawn[name] for name in PICTURES] + [compose(code, drawn) for code in CODES]
    cell_w, cell_h, columns = W + 8, H + 8, 5
    rows = (len(tiles) + columns - 1) // columns
    sheet = canvas(columns * cell_w, rows * cell_h, (96, 96, 96))
    for i, tile in enumerate(tiles):
        x0, y0 = (i % columns) * cell_w + 4, (i // columns) * cell_h + 4
        for y, row in enumerate(tile):
            for x, colour in enumerate(row):
                put(sheet, x0 + x, y0 + y, colour)
    return sheet


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "data", "PNG")
    drawn = {name: draw() for name, draw in PICTURES.items()}
    args = sys.argv[1:]
    if "--sheet" in args:
        with open(args[args.index("--sheet") + 1], "wb") as f:
            f.write(png_bytes(contact_sheet(drawn)))
        return
    if "--golden" in args:
        target = args[args.index("--golden") + 1]
        os.makedirs(target, exist_ok=True)
        for code in CODES:
            with open(os.path.join(target, "duplex-%d.png" % code), "wb") as f:
                f.write(png_bytes(compose(code, drawn)))
        return
    for name, pixels in drawn.items():
        target = os.path.join(folder, name + ".png")
        data = png_bytes(pixels)
        if "--check" in args:
            with open(target, "rb") as f:
                if f.read() != data:
                    raise SystemExit(f"{target} is not what this script draws")
            continue
        os.makedirs(folder, exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
