#!/usr/bin/env python3
"""Writes the English priority words (the words that spelling suggestions
prefer) as a word list for the resource compiler: the words that the two small
Debian word lists, American and British, have in common, without the
possessives of words that are listed themselves.

    make_priority_words.py AMERICAN BRITISH OUTPUT.list
"""
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip()}


def main():
    american, british, output = sys.argv[1:4]
    common = read(american) & read(british)
    words = sorted(w for w in common if not (w.endswith("'s") and w[:-2] in common))
    text = "".join(w + "\n" for w in words)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
