#!/usr/bin/env python3
"""Writes every word form a hunspell dictionary holds, one a line, sorted:
the stems with each of their affixes applied (hunspell's own unmunch does the
expanding), for the lexicon converter and the replacement pairs.

Some Debian word lists hold only the stems of a language (the Spanish one has
"casa" and "hablar" but not "casas" or "hablamos"); the forms come from the
language's hunspell dictionary instead. An entry unmunch leaves with its
affix flags ("abanicazo/S|", from a suffix that takes further suffixes) is
kept as its stem; entries with blanks, underscores or invisible marks are
names of several words or typing slips of the dictionary and are left out.

    word_forms.py UNMUNCH DICTIONARY.dic AFFIXES.aff OUTPUT
"""
import re
import subprocess
import sys
import unicodedata

# A form the lexicon can hold: letters, marks, digits and the apostrophes,
# hyphens and full stops written inside words.
WORD = re.compile(r"^[\w'’.\-·]+$")


def forms(text):
    result = set()
    for line in text.splitlines():
        word = line.split("/", 1)[0].strip()
        if not word or "_" in word or not WORD.match(word):
            continue
        if any(unicodedata.category(c) == "Cf" for c in word):
            continue
        result.add(word)
    return sorted(result)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write("usage: word_forms.py UNMUNCH DICTIONARY.dic AFFIXES.aff OUTPUT\n")
        return 2
    unmunch, dictionary, affixes, output = argv[1:]
    run = subprocess.run([unmunch, dictionary, affixes], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=False)
    words = forms(run.stdout.decode("utf-8", errors="replace"))
    # unmunch says nothing when it fails; a list this short means it did.
    if run.returncode != 0 or len(words) < 1000:
        sys.stderr.write("word_forms.py: unmunch gave %d forms of %s (exit %d)\n"
                         % (len(words), dictionary, run.returncode))
        return 1
    with open(output, "w", encoding="utf-8") as out:
        for w in words:
            out.write(w + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
