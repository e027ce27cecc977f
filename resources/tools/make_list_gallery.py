#!/usr/bin/env python3
"""Writes the built-in list gallery, resources/data/LSTGAL/LSTGAL.rtf.

Usage: resources/tools/make_list_gallery.py [OUTPUT]

The gallery is a rich-text document of twenty lists, in this order: fifteen
one-level lists (eight bullets, then seven numbered) and five nine-level
lists. Among the nine-level lists the first whose levels are all numbered and
the only one whose levels are all bullets are the ones a one-level list takes
its deeper levels from when one of its items is demoted. Each list has one
sample paragraph, so that the document refers to all of them.
"""
import sys

# Fonts of the gallery: f0 text, f1 Symbol, f2 Wingdings, f3 Courier New.
TEXT, SYMBOL, WINGDINGS, COURIER = 0, 1, 2, 3
DECIMAL, UPPER_ROMAN, LOWER_ROMAN, UPPER_LETTER, LOWER_LETTER, BULLET = 0, 1, 2, 3, 4, 23


def bullet(font, code):
    """A bullet level: one character of a font (of a symbol font, its code
    in the private-use area the symbol fonts map their characters to)."""
    return ('bullet', font, code)


def number(style, before, after, levels=None):
    """A numbered level: its number (or, with levels, the numbers of the
    levels named, joined by dots) between literal texts."""
    return ('number', style, before, after, levels)


def rtf_char(code):
    """A UTF-16 code unit as an RTF Unicode escape with an ASCII fallback."""
    value = code if code < 0x8000 else code - 0x10000
    return '\\u%d ?' % value


def level_rtf(level, index):
    indent = 360 * (index + 1)
    if level[0] == 'bullet':
        _, font, code = level
        text = "\\'01" + rtf_char(0xF000 + code if font in (SYMBOL, WINGDINGS) else code)
        return ('{\\listlevel\\levelnfc%d\\leveljc0\\levelfollow0\\levelstartat1'
                '{\\leveltext %s;}{\\levelnumbers ;}\\f%d\\fi-360\\li%d}' % (BULLET, text, font, indent))
    _, style, before, after, levels = level
    levels = levels if levels is not None else [index]
    body = ''
    positions = []
    length = len(before)
    for k, n in enumerate(levels):
        if k:
            body += '.'
            length += 1
        positions.append(length + 1)
        body += "\\'%02x" % n
        length += 1
    length += len(after)
    text = "\\'%02x" % length + before + body + after
    numbers = ''.join("\\'%02x" % p for p in positions)
    return ('{\\listlevel\\levelnfc%d\\leveljc0\\levelfollow0\\levelstartat1'
            '{\\leveltext %s;}{\\levelnumbers %s;}\\fi-360\\li%d}' % (style, text, numbers, indent))


ONE_LEVEL = [
    [bullet(SYMBOL, 0xB7)],
    [bullet(COURIER, 0x6F)],
    [bullet(WINGDINGS, 0xA7)],
    [bullet(WINGDINGS, 0x76)],
    [bullet(WINGDINGS, 0xD8)],
    [bullet(WINGDINGS, 0xFC)],
    [bullet(SYMBOL, 0xA8)],
    [bullet(WINGDINGS, 0x71)],
    [number(DECIMAL, '', '.')],
    [number(DECIMAL, '', ')')],
    [number(UPPER_ROMAN, '', '.')],
    [number(UPPER_LETTER, '', '.')],
    [number(LOWER_LETTER, '', ')')],
    [number(LOWER_LETTER, '', '.')],
    [number(LOWER_ROMAN, '', '.')],
]

NINE_LEVELS = [
    # The all-numbered list a demoted numbered item takes its levels from.
    [number(DECIMAL, '', ')'), number(LOWER_LETTER, '', ')'), number(LOWER_ROMAN, '', ')'),
     number(DECIMAL, '(', ')'), number(LOWER_LETTER, '(', ')'), number(LOWER_ROMAN, '(', ')'),
     number(DECIMAL, '', '.'), number(LOWER_LETTER, '', '.'), number(LOWER_ROMAN, '', '.')],
    # Outline numbers: 1., 1.1., 1.1.1. and so on.
    [number(DECIMAL, '', '.', list(range(i + 1))) for i in range(9)],
    # The all-bullet list a demoted bulleted item takes its levels from.
    [bullet(WINGDINGS, 0x76), bullet(WINGDINGS, 0xD8), bullet(WINGDINGS, 0xA7),
     bullet(SYMBOL, 0xB7), bullet(SYMBOL, 0xA8), bullet(WINGDINGS, 0xD8),
     bullet(WINGDINGS, 0xA7), bullet(SYMBOL, 0xB7), bullet(SYMBOL, 0xA8)],
    # An outline of Roman numerals, letters and numbers.
    [number(UPPER_ROMAN, '', '.'), number(UPPER_LETTER, '', '.'), number(DECIMAL, '', '.'),
     number(LOWER_LETTER, '', ')'), number(DECIMAL, '(', ')'), number(LOWER_LETTER, '(', ')'),
     number(LOWER_ROMAN, '(', ')'), number(LOWER_LETTER, '', '.'), number(LOWER_ROMAN, '', '.')],
    # Numbered headings over bulleted points.
    [number(DECIMAL, '', '.'), number(DECIMAL, '', '.', [0, 1]), number(DECIMAL, '', '.', [0, 1, 2]),
     bullet(SYMBOL, 0xB7), bullet(COURIER, 0x6F), bullet(WINGDINGS, 0xA7),
     bullet(SYMBOL, 0xB7), bullet(COURIER, 0x6F), bullet(WINGDINGS, 0xA7)],
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'resources/data/LSTGAL/LSTGAL.rtf'
    lists = ONE_LEVEL + NINE_LEVELS
    lines = ['{\\rtf1\\ansi\\ansicpg1252\\deff0',
             '{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\ftech\\fcharset2 Symbol;}'
             '{\\f2\\fnil\\fcharset2 Wingdings;}{\\f3\\fmodern\\fcharset0 Courier New;}}',
             '{\\*\\listtable']
    for n, levels in enumerate(lists, 1):
        simple = '\\listsimple' if len(levels) == 1 else ''
        body = ''.join(level_rtf(level, i) for i, level in enumerate(levels))
        lines.append('{\\list\\listtemplateid%d%s%s{\\listname ;}\\listid%d}' % (n, simple, body, n))
    lines.append('}')
    lines.append('{\\*\\listoverridetable')
    for n in range(1, len(lists) + 1):
        lines.append('{\\listoverride\\listid%d\\listoverridecount0\\ls%d}' % (n, n))
    lines.append('}')
    for n in range(1, len(lists) + 1):
        lines.append('\\pard\\plain\\ls%d\\ilvl0\\fi-360\\li360 List %d\\par' % (n, n))
    lines.append('}')
    with open(out, 'w', newline='\r\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
