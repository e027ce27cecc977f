#!/usr/bin/env python3
"""Packs the toolbar image strip from resources/toolbar/toolbar-images.txt.

Writes resources/data/PNG/TOOLBARIMAGES.png (24 x 24 cells in one row: cell 0
empty, then one cell per command id in ascending order, then the 34 extra
images 1000000000-1000000033) and resources/data/TOOLBARIMAGECOMMANDS/
TOOLBARIMAGECOMMANDS.bin (the id of each cell as a little-endian 32-bit
integer, 0 for cell 0). Icons are read from the Tango icon theme (Debian
package tango-icon-theme, 24 x 24 set) and composited over white; the
program's shading turns white into the toolbar colour.

The table has one line per image: the id, then what it shows:
  icon actions/edit-copy          a Tango icon
  icon actions/edit-copy +RTF     the icon with a small text badge
  text AB [colour]                letters drawn in the glyph font
  art NAME                        a text-art glyph defined below the table
  empty                           nothing
Text art: a line "art NAME" then 24 lines of 24 characters, one a pixel
(the PALETTE letters; "." is white). Border and cell-alignment glyphs are
composed here from lines ("grid ..." and "cellalign N").

  make_toolbar_images.py            rewrites both files
  make_toolbar_images.py --check    tells whether they are what the table makes
  make_toolbar_images.py --sheet F  writes a labelled contact sheet PNG to F
A missing icon stops the script naming it.
"""
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, 'resources', 'toolbar', 'toolbar-images.txt')
STRIP = os.path.join(ROOT, 'resources', 'data', 'PNG', 'TOOLBARIMAGES.png')
IDS = os.path.join(ROOT, 'resources', 'data', 'TOOLBARIMAGECOMMANDS', 'TOOLBARIMAGECOMMANDS.bin')
ICONS = os.environ.get('TANGO_ICONS', '/usr/share/icons/Tango/24x24')
CELL = 24
EXTRA_BASE = 1000000000
EXTRA_COUNT = 34
WHITE = (255, 255, 255)

PALETTE = {
    '.': None,
    'k': (0, 0, 0),
    'K': (46, 52, 54),
    'g': (85, 87, 83),
    'G': (136, 138, 133),
    'L': (186, 189, 182),
    'w': (255, 255, 255),
    'b': (32, 74, 135),
    'B': (114, 159, 207),
    'r': (164, 0, 0),
    'R': (239, 41, 41),
    'n': (78, 154, 6),
    'N': (138, 226, 52),
    'o': (206, 92, 0),
    'y': (196, 160, 0),
    'p': (92, 53, 102),
}
COLOURS = {'black': (46, 52, 54), 'blue': (32, 74, 135), 'red': (164, 0, 0), 'green': (78, 154, 6),
           'orange': (206, 92, 0), 'purple': (92, 53, 102), 'grey': (85, 87, 83)}

# A 5 x 7 glyph font: one string of 7 rows of 5 pixels per character.
FONT = {
    'A': '.###.#...##...#######...##...##...#', 'B': '####.#...##...#####.#...##...#####.',
    'C': '.###.#...##....#....#....#...#.###.', 'D': '####.#...##...##...##...##...#####.',
    'E': '######....#....####.#....#....#####', 'F': '######....#....####.#....#....#....',
    'G': '.###.#...##....#.####...##...#.####', 'H': '#...##...##...#######...##...##...#',
    'I': '.###...#....#....#....#....#...###.', 'J': '..###...#....#....#....#.#..#..##..',
    'K': '#...##..#.#.#..##...#.#..#..#.#...#', 'L': '#....#....#....#....#....#....#####',
    'M': '#...###.###.#.##...##...##...##...#', 'N': '#...###..##.#.##..###...##...##...#',
    'O': '.###.#...##...##...##...##...#.###.', 'P': '####.#...##...#####.#....#....#....',
    'Q': '.###.#...##...##...##.#.##..#..##.#', 'R': '####.#...##...#####.#.#..#..#.#...#',
    'S': '.#####....#.....###.....#....#####.', 'T': '#####..#....#....#....#....#....#..',
    'U': '#...##...##...##...##...##...#.###.', 'V': '#...##...##...##...##...#.#.#...#..',
    'W': '#...##...##...##.#.##.#.##.#.#.#.#.', 'X': '#...##...#.#.#...#...#.#.#...##...#',
    'Y': '#...##...#.#.#...#....#....#....#..', 'Z': '#####....#...#...#...#...#....#####',
    '0': '.###.#...##..###.#.###..##...#.###.', '1': '..#...##....#....#....#....#...###.',
    '2': '.###.#...#....#...#...#...#...#####', '3': '#####...#...#.....#.....##...#.###.',
    '4': '...#...##..#.#.#..#.#####...#....#.', '5': '######....####.....#....##...#.###.',
    '6': '..##..#...#....####.#...##...#.###.', '7': '#####....#...#...#...#....#....#...',
    '8': '.###.#...##...#.###.#...##...#.###.', '9': '.###.#...##...#.####....#...#..##..',
    '%': '##...##..#...#...#...#...#..##...##', '&': '.##..#..#.#.#...#...#.#.##..#..##.#',
    '?': '.###.#...#....#...#...#.........#..', '-': '...............#####...............',
    '+': '.......#....#..#####..#....#.......', '/': '....#....#...#...#...#....#....#...',
    '.': '..............................#....', '#': '.#.#.#####.#.#..#.#.#####.#.#......',
    '^': '..#...#.#.#...#....................', '<': '...#...#...#...#.....#.....#.....#.',
    '>': '.#.....#.....#.....#...#...#...#...', '|': '..#....#....#....#....#....#....#..',
    '=': '..........#####.....#####..........', ':': '.......#...................#.......',
    '*': '.....#.#.#.###.#####.###.#.#.#.....', '"': '.#.#..#.#..#.#.....................',
    '{': '..##..#....#...#.....#....#.....##.',
    '}': '.##.....#....#.....#...#....#..##..',
    '~': '...........#...#.#.#...#...........',
}


for _ch, _rows in FONT.items():
    assert len(_rows) == 35, _ch


def read_png(path):
    """Decodes an 8-bit, non-interlaced PNG into rows of (r, g, b, a)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(f'{path}: not a PNG')
    pos = 8
    idat = b''
    palette = []
    trns = b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'tRNS':
            trns = body
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or interlace:
        raise SystemExit(f'{path}: only 8-bit non-interlaced pictures are read')
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    prev = bytearray(stride)
    p = 0
    for _ in range(height):
        filt = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        prev = line
        row = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour == 3:
                r, g, b = palette[px[0]]
                alpha = trns[px[0]] if px[0] < len(trns) else 255
            elif colour == 2:
                r, g, b = px
                alpha = 255
            elif colour == 6:
                r, g, b, alpha = px
            elif colour == 0:
                r = g = b = px[0]
                alpha = 255
            else:
                r = g = b = px[0]
                alpha = px[1]
            row.append((r, g, b, alpha))
        rows.append(row)
    return rows


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    return png


def blank():
    return [[WHITE] * CELL for _ in range(CELL)]


def put(cell, x, y, colour):
    if 0 <= x < CELL and 0 <= y < CELL:
        cell[y][x] = colour


def over(cell, x, y, rgba):
    r, g, b, a = rgba
    if a == 0 or not (0 <= x < CELL and 0 <= y < CELL):
        return
    br, bg, bb = cell[y][x]
    cell[y][x] = ((r * a + br * (255 - a)) // 255, (g * a + bg * (255 - a)) // 255, (b * a + bb * (255 - a)) // 255)


def draw_text(cell, text, colour, left, top, scale, width=CELL):
    for i, ch in enumerate(text):
        rows = FONT.get(ch)
        if rows is None:
            raise SystemExit(f'no glyph for the character {ch!r} in "{text}"')
        for y in range(7):
            for x in range(5):
                if rows[y * 5 + x] == '#':
                    for dy in range(scale):
                        for dx in range(scale):
                            put(cell, left + (i * 6 * scale) + x * scale + dx, top + y * scale + dy, colour)


def text_cell(text, colour):
    cell = blank()
    scale = 2 if len(text) <= 2 else 1
    width = len(text) * 6 * scale - scale
    height = 7 * scale
    draw_text(cell, text, colour, (CELL - width) // 2, (CELL - height) // 2, scale)
    return cell


def icon_cell(name, badge, where):
    path = os.path.join(ICONS, name + '.png')
    if not os.path.exists(path):
        raise SystemExit(f'{where}: the icon "{name}" is missing ({path}); install tango-icon-theme')
    rows = read_png(path)
    cell = blank()
    for y, row in enumerate(rows[:CELL]):
        for x, px in enumerate(row[:CELL]):
            over(cell, x, y, px)
    if badge:
        width = len(badge) * 6 - 1
        left = CELL - width - 1
        for y in range(CELL - 9, CELL):
            for x in range(left - 1, CELL):
                put(cell, x, y, WHITE)
        draw_text(cell, badge, COLOURS['red'], left, CELL - 8, 1)
    return cell


def line(cell, x0, y0, x1, y1, colour, dashed=False):
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        if dashed and i % 2:
            continue
        x = x0 + (x1 - x0) * i // max(n, 1)
        y = y0 + (y1 - y0) * i // max(n, 1)
        put(cell, x, y, colour)


def grid_cell(spec):
    """Border glyphs: "grid SHAPE SOLID" where SHAPE is box, grid, rows or
    columns (the inside lines a border applies to) and SOLID is none, inside,
    outside or all (the lines drawn solid; the others dotted)."""
    shape, solid = spec
    cell = blank()
    light = (136, 138, 133)
    dark = (32, 74, 135)
    lo, hi, mid = 3, 20, 11
    outer_solid = solid in ('outside', 'all')
    inner_solid = solid in ('inside', 'all')
    for x0, y0, x1, y1 in ((lo, lo, hi, lo), (lo, hi, hi, hi), (lo, lo, lo, hi), (hi, lo, hi, hi)):
        line(cell, x0, y0, x1, y1, dark if outer_solid else light, not outer_solid)
        if outer_solid:
            line(cell, x0 + (1 if x0 == x1 else 0), y0 + (1 if y0 == y1 else 0),
                 x1 + (1 if x0 == x1 else 0), y1 + (1 if y0 == y1 else 0), dark)
    if shape in ('grid', 'rows'):
        line(cell, lo, mid, hi, mid, dark if inner_solid else light, not inner_solid)
    if shape in ('grid', 'columns'):
        line(cell, mid, lo, mid, hi, dark if inner_solid else light, not inner_solid)
    return cell


def cellalign_cell(n):
    """Cell alignment: vertical n // 3 (top, middle, bottom), horizontal n % 3
    (left, centre, right): a frame with three short text lines placed there."""
    cell = blank()
    frame = (136, 138, 133)
    text = (32, 74, 135)
    for x0, y0, x1, y1 in ((2, 2, 21, 2), (2, 21, 21, 21), (2, 2, 2, 21), (21, 2, 21, 21)):
        line(cell, x0, y0, x1, y1, frame)
    vertical, horizontal = divmod(n, 3)
    top = (5, 10, 14)[vertical]
    for i, width in enumerate((12, 8, 12)):
        y = top + i * 2
        x0 = (5, (24 - width) // 2, 19 - width)[horizontal]
        line(cell, x0, y, x0 + width - 1, y, text)
    return cell


def parse_table():
    entries = []
    arts = {}
    with open(TABLE, encoding='utf-8') as f:
        lines = f.read().split('\n')
    i = 0
    while i < len(lines):
        raw = lines[i]
        where = f'{TABLE}:{i + 1}'
        i += 1
        text = raw.split('#', 1)[0].rstrip() if not raw.startswith('art ') else raw.rstrip()
        if not text.strip():
            continue
        if text.startswith('art '):
            name = text[4:].strip()
            rows = lines[i:i + CELL]
            if len(rows) != CELL or any(len(r) != CELL for r in rows):
                raise SystemExit(f'{where}: the art "{name}" needs {CELL} lines of {CELL} characters')
            for r in rows:
                for ch in r:
                    if ch not in PALETTE:
                        raise SystemExit(f'{where}: unknown colour {ch!r} in the art "{name}"')
            arts[name] = rows
            i += CELL
            continue
        parts = text.split()
        try:
            ident = int(parts[0])
        except ValueError:
            raise SystemExit(f'{where}: a line starts with the id')
        if len(parts) < 2:
            raise SystemExit(f'{where}: the id {ident} names no image')
        entries.append((ident, parts[1:], where))
    return entries, arts


def make_cell(kind, arts, where):
    what = kind[0]
    if what == 'icon':
        badge = kind[2][1:] if len(kind) > 2 and kind[2].startswith('+') else ''
        return icon_cell(kind[1], badge, where)
    if what == 'text':
        colour = COLOURS.get(kind[2] if len(kind) > 2 else 'black')
        if colour is None:
            raise SystemExit(f'{where}: unknown colour {kind[2]}')
        return text_cell(kind[1].replace('_', ' '), colour)
    if what == 'art':
        if kind[1] not in arts:
            raise SystemExit(f'{where}: no art named "{kind[1]}"')
        cell = blank()
        for y, row in enumerate(arts[kind[1]]):
            for x, ch in enumerate(row):
                if PALETTE[ch]:
                    put(cell, x, y, PALETTE[ch])
        return cell
    if what == 'grid':
        return grid_cell((kind[1], kind[2]))
    if what == 'cellalign':
        return cellalign_cell(int(kind[1]))
    if what == 'empty':
        return blank()
    raise SystemExit(f'{where}: unknown image kind "{what}"')


def build():
    entries, arts = parse_table()
    commands = sorted(e for e in entries if e[0] < EXTRA_BASE)
    extras = sorted(e for e in entries if e[0] >= EXTRA_BASE)
    for a, b in zip(commands, commands[1:]):
        if a[0] == b[0]:
            raise SystemExit(f'{b[2]}: the id {b[0]} is listed twice')
    if [e[0] for e in extras] != list(range(EXTRA_BASE, EXTRA_BASE + EXTRA_COUNT)):
        raise SystemExit(f'{TABLE}: the extra images must be {EXTRA_BASE}..{EXTRA_BASE + EXTRA_COUNT - 1}, each once')
    ids = [0] + [e[0] for e in commands] + [e[0] for e in extras]
    cells = [blank()] + [make_cell(e[1], arts, e[2]) for e in commands + extras]
    strip = [[] for _ in range(CELL)]
    for cell in cells:
        for y in range(CELL):
            strip[y].extend(cell[y])
    return ids, cells, write_png(STRIP, strip), b''.join(struct.pack('<i', i) for i in ids)


def sheet(ids, cells, path):
    per_row = 16
    cw, ch = 60, 40
    rows = (len(cells) + per_row - 1) // per_row
    picture = [[WHITE] * (per_row * cw) for _ in range(rows * ch)]
    for k, (ident, cell) in enumerate(zip(ids, cells)):
        ox, oy = (k % per_row) * cw, (k // per_row) * ch
        for y in range(CELL):
            for x in range(CELL):
                picture[oy + 2 + y][ox + (cw - CELL) // 2 + x] = cell[y][x]
        label = str(ident - EXTRA_BASE) + '+' if ident >= EXTRA_BASE else str(ident)
        canvas = [[WHITE] * cw for _ in range(9)]
        for i, c in enumerate(label[:9]):
            for y in range(7):
                for x in range(5):
                    if FONT[c][y * 5 + x] == '#' and i * 6 + x < cw:
                        canvas[y][i * 6 + x] = (0, 0, 0)
        for y in range(9):
            for x in range(cw):
                picture[oy + 29 + y][ox + x] = canvas[y][x]
    with open(path, 'wb') as f:
        f.write(write_png(path, picture))


def main():
    ids, cells, png, table = build()
    if len(sys.argv) > 1 and sys.argv[1] == '--check':
        same = os.path.exists(STRIP) and open(STRIP, 'rb').read() == png and \
            os.path.exists(IDS) and open(IDS, 'rb').read() == table
        print('up to date' if same else 'differs: run make_toolbar_images.py')
        return 0 if same else 1
    if len(sys.argv) > 2 and sys.argv[1] == '--sheet':
        sheet(ids, cells, sys.argv[2])
        return 0
    os.makedirs(os.path.dirname(IDS), exist_ok=True)
    with open(STRIP, 'wb') as f:
        f.write(png)
    with open(IDS, 'wb') as f:
        f.write(table)
    print(f'{len(ids)} cells')
    return 0


if __name__ == '__main__':
    sys.exit(main())
