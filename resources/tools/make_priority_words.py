#!/usr/bin/env python3
"""Writes the English priority words (the words that spelling suggestions
prefer) as a word list for the resource compiler: the words that the two small
Debian word lists, American and British, have in common, without the
possessives of words that are listed themselves.

    make_priority_words.py AMERICAN BRITISH OUTPUT.list
"""
import sys

from word_list_files import read_words, write_if_changed


def main():
    american, british, output = sys.argv[1:4]
    common = read_words(american) & read_words(british)
    words = sorted(w for w in common if not (w.endswith("'s") and w[:-2] in common))
    write_if_changed(output, "".join(w + "\n" for w in words))


if __name__ == "__main__":
    main()
