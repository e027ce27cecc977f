#!/usr/bin/env python3
"""Writes the English replacement pairs for the resource compiler: the pairs
written by hand (typed symbols and a few misspellings), then the common
misspellings of Debian's codespell list that have one correction, whose key is
a lower-case word that neither the American nor the British word list holds
in any case (AutoCorrect matches a lower-case key typed capitalised or in
capitals, so "claus" would turn "Santa Claus" into "Santa Clause"), nor,
less a final apostrophe or "'s", a word they hold, and whose correction the
American list holds. A pair written by hand wins
over a listed misspelling with the same key.

    make_replacement_pairs.py HAND.list MISSPELLINGS AMERICAN BRITISH OUTPUT.list
"""
import re
import sys

from word_list_files import read_words, write_if_changed

# A key the spelling checker reads as one word: lower-case letters and
# apostrophes, starting with a letter.
KEY = re.compile(r"[a-z][a-z']*")
ROMAN = re.compile(r"[cdilmvx]+")


def in_code_page(text):
    try:
        text.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def known(key, listed):
    """Whether the spelling checker takes the key, typed in any case, for a
    listed word or name (listed holds the lists' words in lower case): as it
    stands, without the apostrophes that end it, or as the possessive of a
    listed word ("get's")."""
    bare = key.rstrip("'")
    forms = {key, bare}
    if bare.endswith("'s"):
        forms.add(bare[:-2])
    # In capitals, a word of Roman numeral letters is a number to the checker
    # ("VILL"), which AutoCorrect must not change either.
    return any(f in listed for f in forms) or ROMAN.fullmatch(key) is not None


def misspellings(path, american, listed):
    """(key, correction) of each usable line "key->correction" of the list;
    a line with a comma lists several corrections or a reason, and is left."""
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            key, sep, correction = line.partition("->")
            if not sep or "," in correction or not correction:
                continue
            if not KEY.fullmatch(key) or known(key, listed):
                continue
            if correction not in american or not in_code_page(correction):
                continue
            pairs.append((key, correction))
    return pairs


def main():
    hand, misspelling_path, american_path, british_path, output = sys.argv[1:6]
    with open(hand, encoding="utf-8") as f:
        lines = [line.rstrip("\r\n") for line in f if line.strip()]
    keys = {line.split("\t", 1)[0] for line in lines}
    american = read_words(american_path)
    british = read_words(british_path)
    folded = {word.lower() for word in american | british}
    for key, correction in misspellings(misspelling_path, american, folded):
        if key not in keys:
            keys.add(key)
            lines.append(key + "\t" + correction)
    write_if_changed(output, "".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
