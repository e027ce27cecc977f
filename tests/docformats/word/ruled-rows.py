#!/usr/bin/python3
# Prints the number of pixel rows of a PNG page (8-bit RGB or RGBA) that hold
# a horizontal rule: at least MIN dark pixels in one unbroken run.
# Usage: ruled-rows.py PAGE.png MIN
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
minimum = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
assert depth == 8 and colour in (2, 6), (depth, colour)
bpp = 3 if colour == 2 else 4
raw = zlib.decompress(idat)
stride = width * bpp
previous = bytearray(stride)
rows = 0
for y in range(height):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 0xFF
        elif f == 2: line[i] = (line[i] + b) & 0xFF
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 0xFF
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    previous = line
    run = best = 0
    for x in range(width):
        dark = sum(line[x * bpp:x * bpp + 3]) < 3 * 96
        run = run + 1 if dark else 0
        best = max(best, run)
    if best >= minimum: rows += 1
print(rows)
