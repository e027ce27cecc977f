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

A list of the language's frequent words (separated by spaces or lines, "#"
starting a comment) adds the slips made typing them: two neighbouring
letters swapped, one of a doubled letter left out, and, where the language
writes them, the word without its accents or with its umlauts and "ß"
spelled out ("fuer" -> "für"). A slip that is itself a word, or that two
frequent words share, is left out; a pair written by hand or listed wins.

    make_replacement_pairs.py HAND.list OUTPUT.list WORDS...
                              [--misspellings LIST] [--frequent WORDS]

The word lists are the ones the language's checker is made of; corrections
of listed misspellings and frequent words must be words of the first.
"""
import re
import sys
import unicodedata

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


# Spelled-out forms of the German letters the keyboard may lack.
TRANSLITERATIONS = {"ä": "ae", "ö": "oe", "ü": "ue", "ß": "ss",
                    "Ä": "Ae", "Ö": "Oe", "Ü": "Ue"}


def frequent_words(path, words):
    """The words of a frequent-word list that the first word list holds (a
    capitalised word also as its lower-case form), once each."""
    result = {}
    for word in read_frequent(path):
        if word not in words and word.lower() not in words:
            continue
        # A word listed both capitalised and not ("Morgen", "morgen") is
        # corrected to its lower-case form: AutoCorrect gives a capitalised
        # slip its capital.
        low = word.lower()
        if low not in result or word == low:
            result[low] = word
    return list(result.values())


def read_frequent(path):
    words = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words += line.split("#", 1)[0].split()
    return words


def unaccented(word):
    return "".join(c for c in unicodedata.normalize("NFD", word)
                   if unicodedata.category(c) != "Mn")


def spelled_plain(word):
    """The word in lower case with its umlauts and "ß" spelled out, and
    without its accents."""
    return unaccented("".join(TRANSLITERATIONS.get(c, c) for c in word).lower())


def slips(word):
    """The misspellings a hurried typist makes of a word, in lower case."""
    low = word.lower()
    found = set()
    if len(low) >= 3:
        for i in range(len(low) - 1):
            if low[i] != low[i + 1] and low[i].isalpha() and low[i + 1].isalpha():
                found.add(low[:i] + low[i + 1] + low[i] + low[i + 2:])
    for i in range(1, len(low)):
        if low[i] == low[i - 1] and len(low) >= 4:
            found.add(low[:i] + low[i + 1:])
    found.add("".join(TRANSLITERATIONS.get(c, c) for c in word).lower())
    found.add(spelled_plain(word))
    found.discard(low)
    return found


def frequent_slips(path, words, listed):
    """(slip, word) for the slips of the frequent words that are no words and
    belong to one frequent word only; a word without its accents must also
    be no other listed word without them ("arrete" is "arrête" or
    "arrêté")."""
    plain = {}
    for word in words:
        plain.setdefault(spelled_plain(word), set()).add(word.lower())
    # The frequent words are words, even those the word list lacks (the
    # Spanish list holds few forms of a verb: "sea" is no slip of "esa").
    listed = listed | {word.lower() for word in read_frequent(path)}
    owner = {}
    for word in frequent_words(path, words):
        if not in_code_page(word):
            continue
        for slip in slips(word):
            if not KEY.fullmatch(slip) or known(slip, listed):
                continue
            if plain.get(slip, {word.lower()}) != {word.lower()}:
                continue
            if owner.setdefault(slip, word) != word:
                owner[slip] = None
    return sorted((slip, word) for slip, word in owner.items() if word)


def main():
    args = sys.argv[1:]
    options = {}
    for name in ("--misspellings", "--frequent"):
        if name in args:
            at = args.index(name)
            options[name] = args[at + 1]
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
    generated = []
    if "--misspellings" in options:
        generated += misspellings(options["--misspellings"], word_lists[0], listed)
    if "--frequent" in options:
        generated += frequent_slips(options["--frequent"], word_lists[0], listed)
    for key, correction in generated:
        if key not in keys:
            keys.add(key)
            lines.append(key + "\t" + correction)
    write_if_changed(output, "".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
