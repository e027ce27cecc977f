#!/usr/bin/env python3
"""Draws the shared glyph strip "SHAREDGLYPHS" (resources/data/PNG/SHAREDGLYPHS.png).

The strip is 567 x 16 pixels and holds 32 glyphs: glyphs 0-20 are 16 pixels
wide at x = 16 * index, glyphs 21-31 are 21 pixels wide at x = 21 * index - 105.
Pixels of RGB (128, 128, 0) are background: the program replaces them by the
colour of whatever the glyph is drawn on.

Glyphs 0-20 are drawn as pixel art below, one character a pixel; glyphs 21-31
(the spell-check states of the status bar) are composed from a common base.
Run it with no arguments to rewrite the PNG; --check compares instead.
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 567, 16
BACKGROUND = (128, 128, 0)

PALETTE = {
    '.': BACKGROUND,
    'k': (0, 0, 0),
    'g': (96, 96, 96),
    'G': (160, 160, 160),
    'L': (208, 208, 208),
    'w': (255, 255, 255),
    'y': (250, 214, 96),
    'Y': (184, 134, 24),
    'b': (32, 80, 200),
    'B': (128, 176, 240),
    'r': (208, 32, 32),
    'R': (248, 144, 144),
    'n': (24, 144, 48),
    'N': (120, 208, 120),
    'o': (232, 128, 16),
    'p': (168, 64, 168),
}

# Glyphs 0-20, 16 x 16 each: what the program shows them for is noted above each.
GLYPHS = [
    # 0: a folder (file and folder lists)
    [
        "................",
        "................",
        "................",
        ".YYYYY..........",
        "YyyyyyY.........",
        "YyyyyyyYYYYYYYY.",
        "YyyyyyyyyyyyyyY.",
        "YYYYYYYYYYYYYYYY",
        "YyyyyyyyyyyyyyyY",
        "YyyyyyyyyyyyyyyY",
        "YyyyyyyyyyyyyyyY",
        "YyyyyyyyyyyyyyyY",
        "YyyyyyyyyyyyyyyY",
        "YYYYYYYYYYYYYYYY",
        "................",
        "................",
    ],
    # 1: a document page
    [
        "................",
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwggggwkkkk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggwwwwk...",
        "..kwwwwwwwwwk...",
        "..kkkkkkkkkkk...",
        "................",
    ],
    # 2: a fixed drive (drive lists)
    [
        "................",
        "................",
        "................",
        "................",
        "................",
        "..gggggggggggg..",
        ".gLLLLLLLLLLLLg.",
        ".gwwwwwwwwwwwLg.",
        ".gGGGGGGGGGGGGg.",
        ".gGGGGGGGGGnnGg.",
        ".gGGGGGGGGGnnGg.",
        ".gGGGGGGGGGGGGg.",
        "..gggggggggggg..",
        "................",
        "................",
        "................",
    ],
    # 3: a removable drive
    [
        "................",
        "................",
        "................",
        "................",
        "..gggggggggggg..",
        ".gLLLLLLLLLLLLg.",
        ".gwwwwwwwwwwwLg.",
        ".gGGGkkkkkkGGGg.",
        ".gGGGGGGGGGGGGg.",
        ".gGGGGGGGGGGGGg.",
        ".gGGGGGGGGGGrrg.",
        ".gGGGGGGGGGGGGg.",
        "..gggggggggggg..",
        "................",
        "................",
        "................",
    ],
    # 4: regional settings (a globe)
    [
        "................",
        "................",
        ".....bbbbbb.....",
        "...bbBnnBBBbb...",
        "..bBnnnnBBBBBb..",
        "..bnnnnnnBBnnb..",
        ".bBnnnnnBBBnnnb.",
        ".bBBnnnBBBBBnnb.",
        ".bBBBnnBBBBBBBb.",
        ".bBBBnnnBBBnBBb.",
        ".bBBBBnnBBnnnBb.",
        "..bBBBnBBBnnBb..",
        "..bBBBBBBBBBBb..",
        "...bbBBBBBBbb...",
        ".....bbbbbb.....",
        "................",
    ],
    # 5: a sound event switched off, with no sound of its own
    [
        "................",
        "................",
        ".....rrrrrr.....",
        "...rrrrrrrrrr...",
        "..rrr......rrr..",
        "..rr......rrrr..",
        ".rr......rrr.rr.",
        ".rr.....rrr..rr.",
        ".rr....rrr...rr.",
        ".rr...rrr....rr.",
        "..rrrrrr....rr..",
        "..rrrrr....rrr..",
        "...rrrrrrrrrr...",
        ".....rrrrrr.....",
        "................",
        "................",
    ],
    # 6: a sound of the sound scheme (a loudspeaker)
    [
        "................",
        "................",
        ".......k........",
        "......kk....b...",
        ".....kGk..b..b..",
        "....kGGk...b..b.",
        "kkkkGGGk.b..b.b.",
        "kGGGGGGk..b.b.b.",
        "kGGGGGGk..b.b.b.",
        "kkkkGGGk.b..b.b.",
        "....kGGk...b..b.",
        ".....kGk..b..b..",
        "......kk....b...",
        ".......k........",
        "................",
        "................",
    ],
    # 7: a scheme sound, switched off
    [
        "................",
        "................",
        ".......g........",
        "......gg........",
        ".....gLg....r..r",
        "....gLLg.....rr.",
        "ggggLLLg.....rr.",
        "gLLLLLLg....r..r",
        "gLLLLLLg........",
        "ggggLLLg........",
        "....gLLg........",
        ".....gLg........",
        "......gg........",
        ".......g........",
        "................",
        "................",
    ],
    # 8: a sound file of the user's own (a note)
    [
        "................",
        "......bbbbbbbbb.",
        "......bbbbbbbbb.",
        "......b.......b.",
        "......b.......b.",
        "......b.......b.",
        "......b.......b.",
        "......b.......b.",
        "......b.......b.",
        "......b....bbbb.",
        "...bbbb...bbbbb.",
        "..bbbbb...bbbbb.",
        "..bbbbb....bbb..",
        "...bbb..........",
        "................",
        "................",
    ],
    # 9: a sound file of the user's own, switched off
    [
        "................",
        "......GGGGGGGGG.",
        "......GGGGGGGGG.",
        "......G.......G.",
        "......G.......G.",
        "......G.......G.",
        "......G....r..r.",
        "......G.....rr..",
        "......G.....rr..",
        "......G....r..r.",
        "...GGGG...GGGGG.",
        "..GGGGG...GGGGG.",
        "..GGGGG....GGG..",
        "...GGG..........",
        "................",
        "................",
    ],
    # 10: a safe copy of the document exists
    [
        "................",
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwggggwkkkk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwgggggnnnnnn.",
        "..kwwwwwwnwwwwn.",
        "..kwggggnwnwwwn.",
        "..kwwwwwnwwnnwn.",
        "..kwgggwnwwwwwn.",
        "..kwwwwwwnwwwnw.",
        "..kkkkkkkknnnkk.",
        "................",
    ],
    # 11: the document was restored
    [
        "................",
        "................",
        ".....nnnnnn.....",
        "...nnNNNNNNnn...",
        "..nNNn....nNNn..",
        "..nNn......nNn..",
        ".nNn........nnn.",
        ".nNn...........n",
        ".nNn............",
        "nnNnnn..........",
        ".nNNn.......n...",
        "..nn.......nNn..",
        "..........nNNn..",
        "...nn...nnNNn...",
        ".....nnnnnn.....",
        "................",
    ],
    # 12: the document is encrypted (a padlock)
    [
        "................",
        "......gggg......",
        ".....g....g.....",
        "....g......g....",
        "....g......g....",
        "....g......g....",
        "....g......g....",
        "..YYYYYYYYYYYY..",
        "..YyyyyyyyyyyY..",
        "..YyyyyykkyyyY..",
        "..YyyyykkkkyyY..",
        "..YyyyyykkyyyY..",
        "..YyyyyykkyyyY..",
        "..YyyyyyyyyyyY..",
        "..YYYYYYYYYYYY..",
        "................",
    ],
    # 13: a spelling checker serves the language (menus)
    [
        "................",
        "................",
        "..k....kkk...kk.",
        ".k.k...k..k.k...",
        "k...k..kkk..k...",
        "kkkkk..k..k.k...",
        "k...k..kkk...kk.",
        "................",
        "...........n....",
        "..........nn....",
        ".........nn.....",
        "..nn....nn......",
        "...nn..nn.......",
        "....nnnn........",
        ".....nn.........",
        "................",
    ],
    # 14: a spelling checker serves the language (report texts)
    [
        "................",
        "................",
        "................",
        ".kkk...........n",
        "k...k.........nn",
        "....k........nn.",
        ".kkkk.......nn..",
        "k...k..nn..nn...",
        "k..kk...nnnn....",
        ".kk.k....nn.....",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    # 15: remove direct formatting
    [
        "................",
        "................",
        "................",
        "...rr......rr...",
        "...rrr....rrr...",
        "....rrr..rrr....",
        ".....rrrrrr.....",
        "......rrrr......",
        "......rrrr......",
        ".....rrrrrr.....",
        "....rrr..rrr....",
        "...rrr....rrr...",
        "...rr......rr...",
        "................",
        "................",
        "................",
    ],
    # 16: change the format (a pencil)
    [
        "................",
        "............kk..",
        "...........kRRk.",
        "..........kyRRk.",
        ".........kyyyk..",
        "........kyyyk...",
        ".......kyyyk....",
        "......kyyyk.....",
        ".....kyyyk......",
        "....kyyyk.......",
        "...kLyyk........",
        "...kLLk.........",
        "..kgLk..........",
        "..kkk...........",
        "................",
        "................",
    ],
    # 17: delete the style (a waste basket)
    [
        "................",
        "......gggg......",
        "..gggggggggggg..",
        "..gLLLLLLLLLLg..",
        "..gggggggggggg..",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "...gLgLgLgLgg...",
        "....gggggggg....",
        "................",
        "................",
    ],
    # 18: take the direct formatting into the style
    [
        "................",
        "......bb........",
        "......bbb.......",
        "......bbbb......",
        "bbbbbbbbbbb.....",
        "bbbbbbbbbbbb....",
        "bbbbbbbbbbb.....",
        "......bbbb..kkkk",
        "......bbb...kwwk",
        "......bb....kwwk",
        "............kwwk",
        "...kkkkkkkkkkwwk",
        "...kwwwwwwwwwwwk",
        "...kwwwwwwwwwwwk",
        "...kkkkkkkkkkkkk",
        "................",
    ],
    # 19: expand (show the fragments)
    [
        "................",
        "................",
        "................",
        "...ggggggggg....",
        "...gwwwwwwwg....",
        "...gwwwkwwwg....",
        "...gwwwkwwwg....",
        "...gwkkkkkwg....",
        "...gwwwkwwwg....",
        "...gwwwkwwwg....",
        "...gwwwwwwwg....",
        "...ggggggggg....",
        "................",
        "................",
        "................",
        "................",
    ],
    # 20: collapse (hide the fragments)
    [
        "................",
        "................",
        "................",
        "...ggggggggg....",
        "...gwwwwwwwg....",
        "...gwwwwwwwg....",
        "...gwwwwwwwg....",
        "...gwkkkkkwg....",
        "...gwwwwwwwg....",
        "...gwwwwwwwg....",
        "...gwwwwwwwg....",
        "...ggggggggg....",
        "................",
        "................",
        "................",
        "................",
    ],
]

# Letters "ABC" of the spell-check state glyphs, 4 x 7 each.
LETTERS = [
    [".kk.", "k..k", "k..k", "kkkk", "k..k", "k..k", "k..k"],
    ["kkk.", "k..k", "k..k", "kkk.", "k..k", "k..k", "kkk."],
    [".kkk", "k...", "k...", "k...", "k...", "k...", ".kkk"],
]

CHECK = [  # 7 x 7, at the right of a state glyph
    "......n",
    ".....nn",
    "n...nn.",
    "nn.nn..",
    ".nnn...",
    "..n....",
    ".......",
]
QUESTION = [
    "..ooo..",
    ".o...o.",
    ".....o.",
    "....o..",
    "...o...",
    ".......",
    "...o...",
]
CROSS = [
    "r.....r",
    ".r...r.",
    "..r.r..",
    "...r...",
    "..r.r..",
    ".r...r.",
    "r.....r",
]
DOT = [
    ".......",
    ".......",
    "..bbb..",
    ".bbbbb.",
    "..bbb..",
    ".......",
    ".......",
]


def spell_state_glyph(state, frame=0):
    """A 21 x 16 glyph of the spell-check state (0 off ... 5 in progress, frames 0-5)."""
    rows = [['.'] * 21 for _ in range(HEIGHT)]

    def put(art, x0, y0, recolour=None):
        for y, line in enumerate(art):
            for x, ch in enumerate(line):
                if ch != '.':
                    rows[y0 + y][x0 + x] = recolour or ch

    letter_colour = 'G' if state == 0 else None
    for i, letter in enumerate(LETTERS):
        put(letter, 5 * i, 2, letter_colour)
    if state == 1:
        put(DOT, 14, 3)
    elif state == 2:
        put(CHECK, 14, 3)
    elif state == 3:
        put(QUESTION, 14, 2)
    elif state == 4:
        put(CROSS, 14, 3)
        for x in range(14):  # a wavy underline
            rows[11 if x % 4 in (0, 1) else 12][x] = 'r'
    elif state == 5:
        # A pen writing along the line: the line grows with the frames.
        end = 2 + 2 * frame
        for x in range(end + 1):
            rows[13][x] = 'b'
        pen = ["...k", "..kb", ".kb.", "kk.."]
        put(pen, min(end, 17), 9)
    return ["".join(r) for r in rows]


def build_strip():
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]

    def place(index, art, width):
        x0 = 16 * index if index <= 20 else 21 * index - 105
        if len(art) != HEIGHT or any(len(line) != width for line in art):
            raise SystemExit(f"glyph {index}: expected {width} x {HEIGHT} pixels")
        for y, line in enumerate(art):
            for x, ch in enumerate(line):
                pixels[y][x0 + x] = PALETTE[ch]

    if len(GLYPHS) != 21:
        raise SystemExit("glyphs 0-20 must all be drawn")
    for index, art in enumerate(GLYPHS):
        place(index, art, 16)
    for state in range(5):
        place(21 + state, spell_state_glyph(state), 21)
    for frame in range(6):
        place(26 + frame, spell_state_glyph(5, frame), 21)
    return pixels


def png_bytes(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "data", "PNG", "SHAREDGLYPHS.png")
    data = png_bytes(build_strip())
    if "--check" in sys.argv[1:]:
        with open(target, "rb") as f:
            if f.read() != data:
                raise SystemExit(f"{target} is not what this script draws")
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
