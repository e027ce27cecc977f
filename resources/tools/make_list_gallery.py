#!/usr/bin/env python3
"""Writes the built-in List Gallery, resources/data/LSTGAL/LSTGAL.rtf.

Usage: resources/tools/make_list_gallery.py [OUTPUT]

The gallery is a rich-text document with a font table (f0 Symbol, f1
Wingdings) and a list table of twenty lists with ids 65536-65555, each with
its list override, in gallery order: eight bulleted and seven numbered
one-level lists, then five nine-level lists. Among the nine-level lists the
first whose levels are all numbered (65550) and the only one whose levels are
all bullets (65552) are the ones a one-level list takes its deeper levels
from when one of its items is demoted; the list dialog takes its bulleted and
numbered outline levels from 65552 and 65551. Each list has one sample
paragraph, so that the document refers to all of them.

A level text is written with {n} for the number of level n; one-level lists
follow their label with a tab, hang it 360 twips at a left indent of 720 with
a tab stop there.
"""
import re
import sys

SYMBOL, WINGDINGS = 0, 1
DECIMAL, UPPER_ROMAN, LOWER_ROMAN, UPPER_LETTER, LOWER_LETTER, LEADING_ZERO, BULLET = 0, 1, 2, 3, 4, 22, 23


def bullet(font, code, fi=-360, li=720, tab=720):
    return {'style': BULLET, 'font': font, 'code': code, 'fi': fi, 'li': li, 'tab': tab}


def number(style, text, fi=-360, li=720, tab=720, jc=0, legal=False):
    return {'style': style, 'text': text, 'fi': fi, 'li': li, 'tab': tab, 'jc': jc, 'legal': legal}


def rtf_char(code):
    """A UTF-16 code unit as an RTF Unicode escape with an ASCII fallback."""
    value = code if code < 0x8000 else code - 0x10000
    return '\\u%d ?' % value


def level_rtf(level):
    common = '\\fi%d\\li%d' % (level['fi'], level['li'])
    if level.get('tab') is not None:
        common += '\\tx%d' % level['tab']
    if level['style'] == BULLET:
        # A symbol font's characters stand in the private-use area.
        text = "\\'01" + rtf_char(0xF000 + level['code'])
        return ('{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1'
                '{\\leveltext %s;}{\\levelnumbers ;}\\f%d%s}' % (text, level['font'], common))
    pieces = re.split(r'(\{\d\})', level['text'])
    body, numbers, length = '', '', 0
    for piece in pieces:
        if not piece:
            continue
        m = re.fullmatch(r'\{(\d)\}', piece)
        if m:
            length += 1
            numbers += "\\'%02x" % length
            body += "\\'%02x" % (int(m.group(1)) - 1)
        else:
            length += len(piece)
            body += piece.replace('\\', '\\\\').replace('{', '\\{').replace('}', '\\}')
    legal = '\\levellegal1' if level['legal'] else '\\levellegal0'
    return ('{\\listlevel\\levelnfc%d\\leveljc%d\\levelfollow0\\levelstartat1%s'
            '{\\leveltext \\\'%02x%s;}{\\levelnumbers %s;}%s}' % (level['style'], level['jc'], legal, length, body,
                                                                   numbers, common))


def steps(first, step):
    return [first + step * i for i in range(9)]


GALLERY = [
    (65536, [bullet(SYMBOL, 0xB7)]),
    (65537, [bullet(SYMBOL, 0xB0)]),
    (65538, [bullet(WINGDINGS, 0xA7)]),
    (65539, [bullet(WINGDINGS, 0x71)]),
    (65555, [bullet(SYMBOL, 0x2D)]),
    (65540, [bullet(WINGDINGS, 0x76)]),
    (65541, [bullet(WINGDINGS, 0xD8)]),
    (65542, [bullet(WINGDINGS, 0xFC)]),
    (65543, [number(DECIMAL, '{1}.')]),
    (65544, [number(DECIMAL, '{1})')]),
    (65545, [number(UPPER_ROMAN, '{1}.', jc=2)]),
    (65546, [number(UPPER_LETTER, '{1}.')]),
    (65547, [number(LOWER_LETTER, '{1})')]),
    (65548, [number(LOWER_LETTER, '{1}.')]),
    (65549, [number(LOWER_ROMAN, '{1}.', jc=2)]),
    (65550, [number(style, text, -360, li, None) for (style, text), li in zip(
        [(DECIMAL, '{1})'), (LOWER_LETTER, '{2})'), (LOWER_ROMAN, '{3})'), (DECIMAL, '({4})'),
         (LOWER_LETTER, '({5})'), (LOWER_ROMAN, '({6})'), (DECIMAL, '{7}.'), (LOWER_LETTER, '{8}.'),
         (LOWER_ROMAN, '{9}.')], steps(360, 360))]),
    (65551, [number(DECIMAL, ''.join('{%d}.' % k for k in range(1, n + 2)), fi, li, None) for n, (fi, li) in enumerate(
        [(-360, 360), (-432, 792), (-504, 1224), (-648, 1728), (-792, 2232), (-936, 2736), (-1080, 3240),
         (-1224, 3744), (-1440, 4320)])]),
    (65552, [bullet(font, code, -360, li, None) for (font, code), li in zip(
        [(WINGDINGS, 0x76), (WINGDINGS, 0xD8), (WINGDINGS, 0xA7), (SYMBOL, 0xB7), (SYMBOL, 0xA8),
         (WINGDINGS, 0xD8), (WINGDINGS, 0xA7), (SYMBOL, 0xB7), (SYMBOL, 0xA8)], steps(360, 360))]),
    (65553, [number(UPPER_ROMAN, 'Article {1}.', 0, 0, None),
             number(LEADING_ZERO, 'Section {1}.{2}', 0, 0, None, legal=True),
             number(LOWER_LETTER, '({3})', -432, 720, None),
             number(LOWER_ROMAN, '({4})', -144, 864, None),
             number(DECIMAL, '{5})', -432, 1008, None),
             number(LOWER_LETTER, '{6})', -432, 1152, None),
             number(LOWER_ROMAN, '{7})', -288, 1296, None),
             number(LOWER_LETTER, '{8}.', -432, 1440, None),
             number(LOWER_ROMAN, '{9}.', -144, 1584, None)]),
    (65554, [number(style, text, 0, li, None) for (style, text), li in zip(
        [(UPPER_ROMAN, '{1}.'), (UPPER_LETTER, '{2}.'), (DECIMAL, '{3}.'), (LOWER_LETTER, '{4})'),
         (DECIMAL, '({5})'), (LOWER_LETTER, '({6})'), (LOWER_ROMAN, '({7})'), (LOWER_LETTER, '({8})'),
         (LOWER_ROMAN, '({9})')], steps(0, 720))]),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'resources/data/LSTGAL/LSTGAL.rtf'
    lines = ['{\\rtf1\\ansi\\ansicpg1252\\deff0',
             '{\\fonttbl{\\f0\\ftech\\fcharset2 Symbol;}{\\f1\\fnil\\fcharset2 Wingdings;}}',
             '{\\*\\listtable']
    for n, (list_id, levels) in enumerate(GALLERY, 1):
        simple = '\\listsimple' if len(levels) == 1 else ''
        body = ''.join(level_rtf(level) for level in levels)
        lines.append('{\\list\\listtemplateid%d%s%s{\\listname ;}\\listid%d}' % (n, simple, body, list_id))
    lines.append('}')
    lines.append('{\\*\\listoverridetable')
    for n, (list_id, _) in enumerate(GALLERY, 1):
        lines.append('{\\listoverride\\listid%d\\listoverridecount0\\ls%d}' % (list_id, n))
    lines.append('}')
    for n in range(1, len(GALLERY) + 1):
        lines.append('\\pard\\plain\\ls%d\\ilvl0 List %d\\par' % (n, n))
    lines.append('}')
    with open(out, 'w', newline='\r\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
