#!/usr/bin/env python3
"""A page drawn by qdoc render against its reviewed golden image.

Usage: render-golden.py QDOC DOCUMENT GOLDEN OUT [qdoc render options...]

Renders DOCUMENT to OUT and compares it with GOLDEN as the painting tests
compare theirs: at most one pixel in 200 may differ by more than 24 in a
channel (anti-aliased glyph edges move with another FreeType release; a
missing leader or a wrong bullet changes far more). QUILLORA_UPDATE_GOLDEN=1
writes GOLDEN anew from OUT: look at it before committing it.
Exits 1 with what differed otherwise.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_rgb  # noqa: E402


def main():
    qdoc, document, golden, out = sys.argv[1:5]
    subprocess.run([qdoc, "render", document, *sys.argv[5:], "--out", out], check=True)
    if os.environ.get("QUILLORA_UPDATE_GOLDEN"):
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        shutil.copyfile(out, golden)
    if not os.path.exists(golden):
        sys.exit(f"missing golden image {golden}")
    want, got = read_rgb(golden), read_rgb(out)
    if (len(want), len(want[0])) != (len(got), len(got[0])):
        sys.exit(f"{out} is {len(got[0])} x {len(got)}, the golden image {len(want[0])} x {len(want)}")
    differing = sum(1 for a_row, b_row in zip(want, got) if a_row != b_row for a, b in zip(a_row, b_row)
                    if max(abs(x - y) for x, y in zip(a, b)) > 24)
    if differing > len(got) * len(got[0]) // 200:
        sys.exit(f"{differing} pixels of {out} differ from {golden}")


main()
