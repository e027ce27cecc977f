#!/usr/bin/env python3
"""Where the list labels of a page drawn by qdoc render stand.

Usage: label-columns.py PNG DPI

The page is the one of tests/fixtures/layout/list-labels.rtf at 100
percent: a plain line, two list items whose indents put the label at a
quarter inch (360 twips) and the text at half an inch (720 twips), a plain
line. The
lines are found as bands of dark rows; the first ink of the plain lines is
the margin. Each item line must have ink at the label's column and none
between the margin and it, and its text must begin at the text's column.
Exits 1 with what it saw when a line is elsewhere.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_rgb  # noqa: E402


def read_png(name):
    """Each pixel of the page: whether it is dark ink."""
    return [[max(p) < 128 for p in row] for row in read_rgb(name)]


def main():
    rows = read_png(sys.argv[1])
    dpi = float(sys.argv[2])
    px = lambda twips: twips * dpi / 1440
    # Bands of rows with dark ink: the text lines.
    bands, current = [], None
    for y, row in enumerate(rows):
        if any(row):
            current = current or [y, y]
            current[1] = y
        elif current:
            bands.append(current)
            current = None
    if len(bands) != 4:
        sys.exit("expected 4 lines of text, found %d" % len(bands))
    columns = []
    for top, bottom in bands:
        ink = [any(rows[y][x] for y in range(top, bottom + 1)) for x in range(len(rows[0]))]
        # Runs of ink closer than a space's width are one word.
        runs, start, gap = [], None, 0
        for x, dark in enumerate(ink):
            if dark:
                if start is None:
                    start = x
                gap = 0
            elif start is not None:
                gap += 1
                if gap > px(60):
                    runs.append(start)
                    start = None
        if start is not None:
            runs.append(start)
        columns.append(runs)
    margin = columns[0][0]
    seen = "lines start at " + str(columns) + ", margin " + str(margin)
    if abs(columns[3][0] - margin) > 1:
        sys.exit("the plain lines start apart: " + seen)
    for item in columns[1:3]:
        if len(item) < 2:
            sys.exit("an item has no label before its text: " + seen)
        label, text = item[0] - margin, item[1] - margin
        if not px(360) - 2 <= label <= px(360) + 4:
            sys.exit("a label is not at the first-line indent: " + seen)
        if not px(720) - 2 <= text <= px(720) + 4:
            sys.exit("an item's text is not at the left indent: " + seen)
    print("labels at %d, text at %d pixels from the margin" % (columns[1][0] - margin, columns[1][1] - margin))


main()
