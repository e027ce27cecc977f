#!/usr/bin/env python3
"""Draws the program's own cursors and writes them as X pixmaps (XPM 3, the
hot spot in the values line) into resources/data/CURSOR/.

The cursors are composed from a few parts (the arrow, the text caret, the
selection arrow, the tool badges of the format brush, the highlighter and
the font colour, hands, wheel-scroll marks...). Black shapes get a white
outline so that they show on any background.

    resources/tools/cursors.py [--sheet sheet.png]

The files it writes are committed; run it again after changing a part.
--sheet also writes all cursors on one enlarged PNG picture for review.
"""
import os
import struct
import sys
import zlib

SIZE = 32
# Palette: one character per colour in the XPM files.
COLOURS = {
    " ": None,
    "#": "#000000",
    "-": "#FFFFFF",
    "R": "#E01010",
    "Y": "#FFE800",
    "G": "#808080",
    "B": "#8A5A20",
    "L": "#4080F0",
}


class Canvas:
    def __init__(self):
        self.px = [[" "] * SIZE for _ in range(SIZE)]
        self.hot = (0, 0)

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def art(self, x0, y0, rows, mirror=False):
        """Copies ASCII art; spaces stay transparent."""
        width = max(len(r) for r in rows)
        for dy, row in enumerate(rows):
            for dx, c in enumerate(row):
                if c != " ":
                    self.set(x0 + (width - 1 - dx if mirror else dx), y0 + dy, c)

    def line(self, x0, y0, x1, y1, c="#"):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c="#", fill=None):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)
        if fill:
            for y in range(y0 + 1, y1):
                for x in range(x0 + 1, x1):
                    self.set(x, y, fill)

    def polygon(self, points, c="#"):
        """Fills a polygon (pixel centres inside)."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
            yc = y + 0.5
            xs = []
            for i in range(len(points)):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(xs[i] + 0.5), int(xs[i + 1] + 0.5)):
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c="#", thick=1.0):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - thick / 2 <= d <= r + thick / 2:
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c="#"):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def outline(self):
        """Every transparent pixel next to a coloured one turns white."""
        add = []
        for y in range(SIZE):
            for x in range(SIZE):
                if self.px[y][x] != " ":
                    continue
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        xx, yy = x + dx, y + dy
                        if 0 <= xx < SIZE and 0 <= yy < SIZE and self.px[yy][xx] not in (" ", "-"):
                            add.append((x, y))
        for x, y in add:
            self.px[y][x] = "-"

    def xpm(self, name):
        used = [c for c in COLOURS if any(c in row for row in self.px) or c == " "]
        lines = ["/* XPM */", "static const char* %s[] = {" % name,
                 '"%d %d %d 1 %d %d",' % (SIZE, SIZE, len(used), self.hot[0], self.hot[1])]
        for c in used:
            lines.append('"%s c %s",' % (c, COLOURS[c] or "None"))
        for i, row in enumerate(self.px):
            lines.append('"%s"%s' % ("".join(row), "," if i + 1 < SIZE else ""))
        lines.append("};")
        return "\n".join(lines) + "\n"


# ---- parts ---------------------------------------------------------------------

ARROW = [
    "#",
    "##",
    "#-#",
    "#--#",
    "#---#",
    "#----#",
    "#-----#",
    "#------#",
    "#-------#",
    "#--------#",
    "#-----#####",
    "#--#--#",
    "#-# #--#",
    "##  #--#",
    "#    #--#",
    "     #--#",
    "      #--#",
    "      #--#",
    "       ##",
]


def arrow(c, x=0, y=0):
    c.art(x, y, ARROW)
    c.hot = (x, y)


def selection_arrow(c, x=20, y=0):
    """The arrow of the selection margin: mirrored, pointing up and right."""
    c.art(x, y, ARROW, mirror=True)
    c.hot = (x + 10, y)


def text_caret(c, x=4, y=8, italic=False, height=16):
    """The I-beam, upright or slanted like italic text."""
    slant = (lambda r: (height - 1 - r) // 4) if italic else (lambda r: 0)
    for r in range(height):
        c.set(x + 2 + slant(r), y + r, "#")
    for dx in (0, 1, 3, 4):
        c.set(x + dx + slant(0), y, "#")
        c.set(x + dx + slant(height - 1), y + height - 1, "#")
    c.hot = (x + 2 + slant(height // 2), y + height // 2)


def cell_arrow(c, x=8, y=4):
    """A small solid arrow pointing up and right: selects a table cell."""
    c.polygon([(x + 9, y), (x + 9, y + 8), (x + 6, y + 5), (x + 1, y + 10), (x, y + 9), (x + 5, y + 4), (x + 2, y + 1)])
    c.hot = (x + 8, y + 1)


def column_arrow(c, x=6, y=4):
    """A small solid arrow pointing down: selects a table column."""
    c.rect(x + 3, y, x + 5, y + 7, "#", "#")
    c.polygon([(x, y + 8), (x + 9, y + 8), (x + 4.5, y + 13)])
    c.hot = (x + 4, y + 12)


def brush_badge(c, x=20, y=1):
    """The format brush: bristles, a ferrule and a handle."""
    c.rect(x, y, x + 8, y + 4, "#", "-")
    c.rect(x + 1, y + 5, x + 7, y + 6, "#", None)
    for dx in range(2, 7):
        c.set(x + dx, y + 5, "G")
    c.rect(x + 3, y + 7, x + 5, y + 12, "#", None)
    c.set(x + 4, y + 8, "B")
    c.set(x + 4, y + 9, "B")
    c.set(x + 4, y + 10, "B")
    c.set(x + 4, y + 11, "B")


def highlighter_badge(c, x=21, y=1):
    """The highlighter: a pen with a yellow chisel tip."""
    c.polygon([(x + 1, y + 6), (x + 6, y + 1), (x + 9, y + 4), (x + 4, y + 9)], "#")
    c.polygon([(x + 2, y + 6), (x + 6, y + 2), (x + 8, y + 4), (x + 4, y + 8)], "-")
    c.polygon([(x, y + 8), (x + 2, y + 6), (x + 4, y + 8), (x + 2, y + 10)], "Y")
    c.line(x, y + 10, x + 3, y + 10, "#")


LETTER_A = [
    "   ##   ",
    "  ####  ",
    "  #  #  ",
    " ##  ## ",
    " ###### ",
    "##    ##",
    "##    ##",
]


def font_colour_badge(c, x=21, y=1):
    """The font colour: a letter A over a red bar."""
    c.art(x, y, LETTER_A)
    c.rect(x - 1, y + 8, x + 8, y + 10, "R", "R")


def drag_box(c, x=8, y=20, mark=None):
    """The dotted box of dragged text, with a plus (copy), a cross (remove)
    or a figure one (footnote) beside it."""
    for dx in range(0, 12, 2):
        c.set(x + dx, y, "#")
        c.set(x + dx, y + 7, "#")
    for dy in range(0, 8, 2):
        c.set(x, y + dy, "#")
        c.set(x + 11, y + dy, "#")
    if mark == "plus":
        c.rect(x + 13, y + 1, x + 19, y + 7, "#", "-")
        c.line(x + 16, y + 2, x + 16, y + 6)
        c.line(x + 14, y + 4, x + 18, y + 4)
    elif mark == "cross":
        c.rect(x + 13, y + 1, x + 19, y + 7, "#", "-")
        c.line(x + 14, y + 2, x + 18, y + 6)
        c.line(x + 18, y + 2, x + 14, y + 6)


HAND_OPEN = [
    "      ##        ",
    "   ## #-###     ",
    "  #--##--#-#    ",
    "  #--##--#--#   ",
    "   #--#--#--# # ",
    "   #--#--#--##-#",
    " ## #--------#-#",
    "#--##--------#-#",
    "#---#---------# ",
    " #------------# ",
    "  #-----------# ",
    "  #----------#  ",
    "   #---------#  ",
    "    #-------#   ",
    "     #------#   ",
    "     #------#   ",
]

HAND_FIST = [
    "                ",
    "                ",
    "                ",
    "    ## ## ##    ",
    "   #--#--#--##  ",
    "   #--------#-# ",
    "    #---------# ",
    "   ##---------# ",
    "  #-#---------# ",
    "  #-----------# ",
    "   #----------# ",
    "   #---------#  ",
    "    #--------#  ",
    "     #------#   ",
    "     #------#   ",
    "     #------#   ",
]


def magnifier(c, x=2, y=2):
    c.ring(x + 7, y + 7, 6.0, "#", 2.0)
    c.disc(x + 7, y + 7, 4.6, "-")
    c.line(x + 5, y + 7, x + 9, y + 7)
    c.line(x + 7, y + 5, x + 7, y + 9)
    for i in range(7):
        c.set(x + 12 + i, y + 12 + i, "#")
        c.set(x + 13 + i, y + 12 + i, "#")
        c.set(x + 12 + i, y + 13 + i, "#")
    c.hot = (x + 7, y + 7)


def pipette(c):
    """The format picker: a dropper pointing down and left."""
    c.polygon([(1, 30), (2, 27), (14, 15), (16, 17), (4, 29)], "#")
    c.polygon([(3, 28), (4, 27), (14, 17), (15, 17), (4, 28)], "-")
    c.polygon([(13, 14), (18, 9), (22, 13), (17, 18)], "#")
    c.disc(22.5, 8.5, 4.2, "#")
    c.hot = (1, 30)


def triangle(c, cx, cy, direction, size=4, colour="#"):
    """A solid triangle pointing up, down, left or right, centred near (cx, cy)."""
    s = size
    if direction == "up":
        c.polygon([(cx - s, cy + s / 2), (cx + s + 1, cy + s / 2), (cx + 0.5, cy - s / 2 - 0.5)], colour)
    elif direction == "down":
        c.polygon([(cx - s, cy - s / 2), (cx + s + 1, cy - s / 2), (cx + 0.5, cy + s / 2 + 0.5)], colour)
    elif direction == "left":
        c.polygon([(cx + s / 2, cy - s), (cx + s / 2, cy + s + 1), (cx - s / 2 - 0.5, cy + 0.5)], colour)
    elif direction == "right":
        c.polygon([(cx - s / 2, cy - s), (cx - s / 2, cy + s + 1), (cx + s / 2 + 0.5, cy + 0.5)], colour)


def wheel_scroll(c, row, column, stationary=False):
    """Autoscroll: the origin mark (a dot, with a ring when stationary) and
    arrows towards the directions the document moves."""
    cx = cy = 15
    if stationary:
        c.ring(cx + 0.5, cy + 0.5, 12.5, "#", 1.2)
        c.disc(cx + 0.5, cy + 0.5, 11.8, "-")
    c.disc(cx + 0.5, cy + 0.5, 2.0, "#")
    vertical = {0: ["up"], 1: [], 2: ["down"]}[row]
    horizontal = {0: ["left"], 1: [], 2: ["right"]}[column]
    directions = vertical + horizontal
    if row == 1 and column == 1:
        directions = ["up", "down", "left", "right"]
    offsets = {"up": (0, -8), "down": (0, 8), "left": (-8, 0), "right": (8, 0)}
    for d in directions:
        dx, dy = offsets[d]
        triangle(c, cx + dx, cy + dy, d, 4)
    c.hot = (cx, cy)


def double_arrow(c, vertical, bars=0, inward=False):
    """Two arrows on one axis, with bars across the middle (splitters) or
    pointing at each other (hiding the space between pages)."""
    cx = cy = 15
    if vertical:
        if inward:
            triangle(c, cx, cy - 8, "down", 5)
            triangle(c, cx, cy + 9, "up", 5)
            c.rect(cx - 7, cy, cx + 8, cy + 1, "#", "#")
        else:
            triangle(c, cx, cy - 10, "up", 5)
            triangle(c, cx, cy + 11, "down", 5)
            c.rect(cx, cy - 8, cx + 1, cy + 9, "#", "#")
            for b in range(bars):
                c.rect(cx - 8, cy - 2 + 3 * b, cx + 9, cy - 1 + 3 * b, "#", "#")
    else:
        triangle(c, cx - 10, cy, "left", 5)
        triangle(c, cx + 11, cy, "right", 5)
        c.rect(cx - 8, cy, cx + 9, cy + 1, "#", "#")
        for b in range(bars):
            c.rect(cx - 2 + 3 * b, cy - 8, cx - 1 + 3 * b, cy + 9, "#", "#")
    c.hot = (cx, cy)


def spread_arrows(c):
    """Showing the space between pages: arrows pointing away from a gap."""
    cx = cy = 15
    c.rect(cx - 7, cy - 2, cx + 8, cy - 2, "#")
    c.rect(cx - 7, cy + 3, cx + 8, cy + 3, "#")
    triangle(c, cx, cy - 8, "up", 5)
    triangle(c, cx, cy + 9, "down", 5)
    c.hot = (cx, cy)


def move_arrows(c):
    cx = cy = 15
    c.rect(cx, cy - 9, cx + 1, cy + 10, "#", "#")
    c.rect(cx - 9, cy, cx + 10, cy + 1, "#", "#")
    for d, (dx, dy) in {"up": (0, -11), "down": (1, 12), "left": (-11, 0), "right": (12, 1)}.items():
        triangle(c, cx + (dx if d in ("up", "down") else dx), cy + dy, d, 4)
    c.hot = (cx, cy)


def bullet_arrow(c):
    """Selecting a bullet or number: a solid arrow pointing right."""
    c.rect(2, 13, 16, 17, "#", "#")
    c.polygon([(16, 8), (16, 23), (24, 15.5)])
    c.hot = (23, 15)


# ---- the cursors -----------------------------------------------------------------

def base(kind):
    """The cursor a badge goes with: caret, italic caret, arrow, selection
    arrow, cell arrow or column arrow."""
    def draw(c):
        {"NormCar": lambda: text_caret(c, 5, 10),
         "ItCar": lambda: text_caret(c, 5, 10, italic=True),
         "NormArr": lambda: arrow(c, 0, 0),
         "SelLine": lambda: selection_arrow(c, 2, 0),
         "SelCell": lambda: cell_arrow(c, 2, 4),
         "SelCol": lambda: column_arrow(c, 2, 4)}[kind]()
    return draw


def cursors():
    out = {}

    def make(name, *steps):
        c = Canvas()
        hot = None
        for step in steps:
            step(c)
            if hot is None and c.hot != (0, 0):
                hot = c.hot
        c.hot = hot or c.hot
        c.outline()
        out[name] = c

    make("DragText", lambda c: arrow(c), lambda c: drag_box(c))
    make("DupText", lambda c: arrow(c), lambda c: drag_box(c, mark="plus"))
    make("DragRmv", lambda c: arrow(c), lambda c: drag_box(c, mark="cross"))
    make("ItCar", lambda c: text_caret(c, 12, 8, italic=True))
    make("SelLine", lambda c: selection_arrow(c))
    for badge, draw in (("FBr", brush_badge), ("Hlt", highlighter_badge), ("FntClr", font_colour_badge)):
        for kind in ("NormCar", "ItCar", "NormArr", "SelLine", "SelCell", "SelCol"):
            make(badge + kind, base(kind), lambda c, d=draw: d(c))
    make("Hand", lambda c: (c.art(8, 8, HAND_OPEN), setattr(c, "hot", (15, 15))))
    make("Fist", lambda c: (c.art(8, 8, HAND_FIST), setattr(c, "hot", (15, 15))))
    make("MagnGlass", lambda c: magnifier(c))
    make("FmtPick", lambda c: pipette(c))
    for row in range(3):
        for column in range(3):
            make("WhlScl%d%d" % (row, column), lambda c, r=row, k=column: wheel_scroll(c, r, k))
    make("WhlScl11Stat", lambda c: wheel_scroll(c, 1, 1, stationary=True))
    make("ShiftHor", lambda c: double_arrow(c, False, bars=1))
    make("SelBul", lambda c: bullet_arrow(c))
    make("Footnote", lambda c: arrow(c), lambda c: (c.rect(12, 18, 22, 30, "#", "-"),
                                                    c.art(15, 20, [" ## ", "### ", " ## ", " ## ", " ## ",
                                                                   " ## ", " ## ", "####"])))
    make("HideWhiteSpace", lambda c: double_arrow(c, True, inward=True))
    make("ShowWhiteSpace", lambda c: spread_arrows(c))
    make("SelectTableCell", lambda c: cell_arrow(c))
    make("SelectTableCol", lambda c: column_arrow(c))
    make("HSplit", lambda c: double_arrow(c, True, bars=2))
    make("VSplit", lambda c: double_arrow(c, False, bars=2))
    make("MoveTable", lambda c: move_arrows(c))
    make("SpotlightCaret", lambda c: (c.ring(15.5, 15.5, 13.0, "L", 2.0), text_caret(c, 13, 8)))
    return out


# ---- output --------------------------------------------------------------------

def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def sheet(all_cursors, path, scale=3, per_row=8):
    names = sorted(all_cursors)
    cell = SIZE * scale + 4
    rows_n = (len(names) + per_row - 1) // per_row
    width, height = per_row * cell, rows_n * cell
    img = [[200, 200, 200] * width for _ in range(height)]
    for i, name in enumerate(names):
        c = all_cursors[name]
        ox, oy = (i % per_row) * cell + 2, (i // per_row) * cell + 2
        for y in range(SIZE):
            for x in range(SIZE):
                v = COLOURS[c.px[y][x]]
                if (x, y) == c.hot:
                    rgb = (0, 200, 0)
                elif v is None:
                    rgb = (170, 170, 200) if (x // 4 + y // 4) % 2 else (200, 200, 230)
                else:
                    rgb = (int(v[1:3], 16), int(v[3:5], 16), int(v[5:7], 16))
                for sy in range(scale):
                    row = img[oy + y * scale + sy]
                    for sx in range(scale):
                        p = (ox + x * scale + sx) * 3
                        row[p:p + 3] = rgb
    write_png(path, width, height, img)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "data", "CURSOR")
    os.makedirs(folder, exist_ok=True)
    all_cursors = cursors()
    for name, c in all_cursors.items():
        with open(os.path.join(folder, name + ".xpm"), "w") as f:
            f.write(c.xpm(name))
    if "--sheet" in sys.argv:
        sheet(all_cursors, sys.argv[sys.argv.index("--sheet") + 1])
    print("%d cursors written to %s" % (len(all_cursors), os.path.normpath(folder)))


if __name__ == "__main__":
    main()
