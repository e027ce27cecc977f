#!/usr/bin/env python3
"""Writes a language's replacement pairs for the resource compiler: the pairs
written by hand (typed symbols and common misspellings), then, for English,
the common misspellings of Debian's codespell list that have one correction
the first word list holds.

AutoCorrect matches a lower-case key typed capitalised or in capitals, so a
key that the language's word lists hold in any case is left out, whether
written by hand or listed ("claus" would turn "Santa Claus" into "Santa
Clause", the Spanish "peor" would become "pero"); so is a key that is, less a
final apostrophe or "'s", a word they hold. A pair whose value is its key in
other capitals ("i" -> "I") stays. A pair written by hand wins over a listed
misspelling with the same key.

    make_replacement_pairs.py HAND.list OUTPUT.list WORDS... [--misspellings LIST]

The word lists are the ones the language's checker is made of; corrections
of listed misspellings must be words of the first.
"""
import re
import sys

from word_list_files import read_words, write_if_changed

# A key the spelling checker reads as one word: letters and apostrophes,
# starting with a letter.
KEY = re.compile(r"[^\W\d_][\w']*")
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
    key = key.lower()
    bare = key.rstrip("'")
    forms = {key, bare}
    if bare.endswith("'s"):
        forms.add(bare[:-2])
    # In capitals, a word of Roman numeral letters is a number to the checker
    # ("VILL"), which AutoCorrect must not change either.
    return any(f in listed for f in forms) or ROMAN.fullmatch(key) is not None


def keeps(key, value, listed):
    """Whether a pair may change what is typed: its key is not a word, or the
    pair only sets the word's capitals."""
    if not KEY.fullmatch(key) or key.lower() == value.lower():
        return True
    return not known(key, listed)


def misspellings(path, words, listed):
    """(key, correction) of each usable line "key->correction" of the list;
    a line with a comma lists several corrections or a reason, and is left."""
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            key, sep, correction = line.partition("->")
            if not sep or "," in correction or not correction:
                continue
            if not re.fullmatch(r"[a-z][a-z']*", key) or known(key, listed):
                continue
            if correction not in words or not in_code_page(correction):
                continue
            pairs.append((key, correction))
    return pairs


def main():
    args = sys.argv[1:]
    misspelling_path = None
    if "--misspellings" in args:
        at = args.index("--misspellings")
        misspelling_path = args[at + 1]
        del args[at:at + 2]
    if len(args) < 3:
        sys.exit(__doc__)
    hand, output, word_paths = args[0], args[1], args[2:]
    word_lists = [read_words(path) for path in word_paths]
    listed = {word.lower() for words in word_lists for word in words}
    lines, keys = [], set()
    with open(hand, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            key, _, value = line.partition("\t")
            if keeps(key, value, listed):
                keys.add(key)
                lines.append(line)
    if misspelling_path:
        for key, correction in misspellings(misspelling_path, word_lists[0], listed):
            if key not in keys:
                keys.add(key)
                lines.append(key + "\t" + correction)
    write_if_changed(output, "".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
