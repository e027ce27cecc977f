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
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_rgb  # noqa: E402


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
