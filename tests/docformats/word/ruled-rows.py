#!/usr/bin/python3
# Prints the number of pixel rows of a PNG page (8-bit RGB or RGBA) that hold
# a horizontal rule: at least MIN dark pixels in one unbroken run.
# Usage: ruled-rows.py PAGE.png MIN
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from png_pixels import read_rgb  # noqa: E402

minimum = int(sys.argv[2])
rows = 0
for row in read_rgb(sys.argv[1]):
    run = best = 0
    for r, g, b in row:
        run = run + 1 if r + g + b < 3 * 96 else 0
        best = max(best, run)
    if best >= minimum:
        rows += 1
print(rows)
