#!/usr/bin/python3
# Prints the fonts of the text of a flat OpenDocument text file: for every
# font, the number of characters (blanks left out) of the body's paragraphs
# and headings that are shown in it, one "count<TAB>name" line per font. The
# font of a character is its span's, else its paragraph's, else that of the
# style chain, else the default style's.
# Usage: fodt-fonts.py FILE.fodt
import sys
import xml.etree.ElementTree as ET
from collections import Counter

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
def q(prefix, name): return "{%s}%s" % (NS[prefix], name)

root = ET.parse(sys.argv[1]).getroot()
styles = {}  # (family, name) -> (parent, font)
default = {}
for container in root.iter():
    if container.tag == q("style", "default-style"):
        tp = container.find(q("style", "text-properties"))
        if tp is not None and tp.get(q("style", "font-name")):
            default[container.get(q("style", "family"))] = tp.get(q("style", "font-name"))
    elif container.tag == q("style", "style"):
        tp = container.find(q("style", "text-properties"))
        font = tp.get(q("style", "font-name")) if tp is not None else None
        styles[(container.get(q("style", "family")), container.get(q("style", "name")))] = (
            container.get(q("style", "parent-style-name")), font)

def fontOf(family, name):
    seen = set()
    while name and (family, name) in styles and name not in seen:
        seen.add(name)
        parent, font = styles[(family, name)]
        if font: return font
        name = parent
    return None

counts = Counter()
def walk(element, font):
    if element.tag == q("text", "span"):
        font = fontOf("text", element.get(q("text", "style-name"))) or font
    if element.text: counts[font] += sum(1 for ch in element.text if not ch.isspace())
    for child in element:
        if child.tag in (q("text", "note"), q("office", "annotation")):
            pass
        else:
            walk(child, font)
        if child.tail: counts[font] += sum(1 for ch in child.tail if not ch.isspace())

body = root.find(q("office", "body")).find(q("office", "text"))
for par in body.iter():
    if par.tag in (q("text", "p"), q("text", "h")):
        font = fontOf("paragraph", par.get(q("text", "style-name"))) or default.get("paragraph")
        walk(par, font)
for font, n in counts.most_common():
    if n: print("%d\t%s" % (n, font))
