#!/usr/bin/env python3
"""What a page of tables drawn by qdoc render shows.

Usage: table-paint.py PNG rules N
       table-paint.py PNG colours RRGGBB...

"rules N": the page holds N solid horizontal rules, each a band of rows with a
dark run of at least an inch at 96 pixels an inch (the dotted grid lines that
the view draws for cells without borders have no such run).
"colours": each colour covers at least a quarter of a square inch at 50
percent (600 pixels), as a cell's background does.
Exits 1 with what it saw otherwise.
"""
import struct
import sys
import zlib


def read_rgb(name):
    with open(name, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG: " + name)
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or color not in (2, 6):
        sys.exit("only 8-bit RGB and RGBA pictures are read")
    step = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prev[i]
            c = prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prev = line
    return rows


def longest_dark_run(row):
    best = run = 0
    for r, g, b in row:
        run = run + 1 if max(r, g, b) < 128 else 0
        best = max(best, run)
    return best


def main():
    rows = read_rgb(sys.argv[1])
    if sys.argv[2] == "rules":
        want = int(sys.argv[3])
        ruled = [longest_dark_run(row) >= 96 for row in rows]
        bands = sum(1 for y, r in enumerate(ruled) if r and (y == 0 or not ruled[y - 1]))
        if bands != want:
            sys.exit(f"{bands} rules on the page, not {want}")
        return
    counts = {}
    for row in rows:
        for px in row:
            counts[px] = counts.get(px, 0) + 1
    for colour in sys.argv[3:]:
        rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        if counts.get(rgb, 0) < 600:
            sys.exit(f"#{colour} covers {counts.get(rgb, 0)} pixels")


main()
