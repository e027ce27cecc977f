#!/usr/bin/env python3
"""Draws the pictures of the update and installation dialogs
(resources/data/PNG/CHK4UPDATES.png, PC.png, FLASHDRIVE.png, DOWNARROW.png).

CHK4UPDATES is 96 x 96: a globe with a green arrow pointing down into it, on
white (the update check's logo). PC is 48 x 48: a monitor on a stand;
FLASHDRIVE is 48 x 48: a USB stick; both on white (the two pages of the
installation). DOWNARROW is 16 x 16: a black arrow pointing down on white
(between the two, "from here to there").

Standard library only. Run it with no arguments to rewrite the PNGs;
--check compares instead.
"""
import math
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255)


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


def canvas(width, height):
    return [[WHITE] * width for _ in range(height)]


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


def fill_rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def arrow_points(cx, top, bottom, shaft, head):
    neck = bottom - head
    return [(cx - shaft, top), (cx + shaft, top), (cx + shaft, neck), (cx + head, neck), (cx, bottom),
            (cx - head, neck), (cx - shaft, neck)]


def check_for_updates():
    size = 96
    img = canvas(size, size)
    cx, cy, r = 48.0, 54.0, 36.0
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            if d > r - 2:
                img[y][x] = (24, 72, 160)
                continue
            # Meridians and parallels over a blue sea.
            lat = math.asin(max(-1.0, min(1.0, dy / r)))
            lon_width = math.sqrt(max(r * r - dy * dy, 1.0))
            lon = math.asin(max(-1.0, min(1.0, dx / lon_width)))
            grid = min(abs((lat * 180 / math.pi) % 30 - 15), abs((lon * 180 / math.pi) % 30 - 15)) > 13.5
            img[y][x] = (40, 96, 200) if grid else (128, 176, 240)
    points = arrow_points(48, 4, 60, 7, 16)
    for y in range(size):
        for x in range(size):
            if inside_polygon(x + 0.5, y + 0.5, points):
                img[y][x] = (24, 144, 48)
    # A dark outline round the arrow.
    out = [row[:] for row in img]
    for y in range(1, size - 1):
        for x in range(1, size - 1):
            if img[y][x] != (24, 144, 48):
                continue
            for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                if img[ny][nx] != (24, 144, 48):
                    out[y][x] = (8, 80, 24)
    return out


def pc():
    img = canvas(48, 48)
    fill_rect(img, 4, 6, 44, 34, (64, 64, 64))
    fill_rect(img, 7, 9, 41, 31, (128, 176, 240))
    fill_rect(img, 20, 34, 28, 40, (96, 96, 96))
    fill_rect(img, 12, 40, 36, 43, (64, 64, 64))
    return img


def flash_drive():
    img = canvas(48, 48)
    body = [(10, 30), (30, 10), (42, 22), (22, 42)]
    plug = [(30, 10), (36, 4), (48, 16), (42, 22)]
    for y in range(48):
        for x in range(48):
            px, py = x + 0.5, y + 0.5
            if inside_polygon(px, py, plug):
                img[y][x] = (176, 176, 176)
            elif inside_polygon(px, py, body):
                img[y][x] = (32, 80, 200)
    return img


def down_arrow():
    img = canvas(16, 16)
    points = arrow_points(8, 1, 15, 2, 6)
    for y in range(16):
        for x in range(16):
            if inside_polygon(x + 0.5, y + 0.5, points):
                img[y][x] = (0, 0, 0)
    return img


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "data", "PNG")
    outputs = {
        "CHK4UPDATES.png": png_bytes(check_for_updates()),
        "PC.png": png_bytes(pc()),
        "FLASHDRIVE.png": png_bytes(flash_drive()),
        "DOWNARROW.png": png_bytes(down_arrow()),
    }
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
