#!/usr/bin/python3
# Prints the fonts of the main text of a "qdoc dump": for every font, the
# number of characters (blanks left out) shown in it, one "count<TAB>name"
# line per font, as fodt-fonts.py does for another program's reading.
# Usage: qdoc dump FILE | dump-fonts.py
import re
import sys
from collections import Counter

lines = sys.stdin.buffer.read().decode("utf-8", "replace").split("\n")
names, default = {}, None
for line in lines:
    if line.startswith("fonts default="):
        default = int(line.split()[1].split("=")[1])
        for number, name in re.findall(r' (\d+)="((?:[^"\\]|\\.)*)"', line):
            names[int(number)] = name
token = re.compile(r'"((?:[^"\\]|\\.)*)"|\{(\d+):(-?\d+)\}')
counts = Counter()
main = False
for line in lines:
    if line.startswith("par "):
        main = " story=main " in line
        font = default
        continue
    if not main or not line.startswith("  ") or line.startswith("  label") or line.startswith("  row"):
        continue
    for m in token.finditer(line[2:]):
        if m.group(1) is not None:
            text = re.sub(r'\\x[0-9a-f]{2}|\\(.)', lambda k: k.group(1) or "", m.group(1))
            counts[names.get(font, "?")] += sum(1 for ch in text if not ch.isspace())
        elif m.group(2) == "0":
            font = int(m.group(3))
for font, n in counts.most_common():
    if n: print("%d\t%s" % (n, font))
