#!/usr/bin/env python3
"""Measures `qdoc hyphenate` against the verdict of a language's own TeX
patterns on the words of a word list.

  hyphenation-measure.py QDOC LANG PATTERNS WORDS [--min-letters N]
                         [--leave-out K] [--max-forbidden PCT] [--min-covered PCT]
                         [--show N]

PATTERNS is the pattern file the module was made from (its ordinary level,
every match of every pattern counts, the largest value at a gap decides:
odd allows a break; LEFTHYPHENMIN and RIGHTHYPHENMIN are kept). Only words
of letters alone of at least N letters (7) that the Windows-1252 code page
holds are measured; --leave-out K skips every K-th word of the list (the
ones the quality test takes). Prints the share of words with a forbidden
break and the share of the words the patterns let break that get at least
one break; exits 1 when a limit given is not met.
"""
import argparse
import subprocess
import sys


def load_patterns(path):
    raw = open(path, 'rb').read()
    first = raw.split(b'\n', 1)[0].strip()
    lines = raw.decode('utf-8' if first == b'UTF-8' else 'latin-1').splitlines()[1:]
    two_levels = any(l.strip() == 'NEXTLEVEL' for l in lines)
    ordinary = not two_levels
    options = {'LEFTHYPHENMIN': 2, 'RIGHTHYPHENMIN': 2}
    patterns = {}
    for line in lines:
        line = line.strip()
        if not line or line[0] in '%#':
            continue
        name = line.split()[0]
        if name in ('LEFTHYPHENMIN', 'RIGHTHYPHENMIN', 'COMPOUNDLEFTHYPHENMIN', 'COMPOUNDRIGHTHYPHENMIN',
                    'NOHYPHEN', 'NEXTLEVEL'):
            if name == 'NEXTLEVEL':
                ordinary = True
            elif name in options:
                options[name] = int(line.split()[1])
            continue
        if not ordinary or '/' in line or '=' in line:
            continue
        try:
            line.encode('cp1252')
        except UnicodeEncodeError:
            continue
        letters, values = '', [0]
        for c in line:
            if c.isdigit():
                values[-1] = max(values[-1], int(c))
            else:
                letters += c
                values.append(0)
        old = patterns.get(letters)
        patterns[letters] = values if old is None else [max(a, b) for a, b in zip(old, values)]
    return patterns, options['LEFTHYPHENMIN'], options['RIGHTHYPHENMIN']


def allowed(word, patterns, longest, left_min, right_min):
    """The positions p (a hyphen after p letters) the patterns allow."""
    dotted = '.' + word + '.'
    v = [0] * (len(dotted) + 1)
    for i in range(len(dotted)):
        for j in range(i + 1, min(len(dotted), i + longest) + 1):
            values = patterns.get(dotted[i:j])
            if values:
                for k, x in enumerate(values):
                    if x > v[i + k]:
                        v[i + k] = x
    # v[g] is the gap before dotted[g]: a hyphen after p letters is gap p + 1.
    return {p for p in range(left_min, len(word) - right_min + 1) if v[p + 1] % 2 == 1}


def main():
    a = argparse.ArgumentParser()
    a.add_argument('qdoc')
    a.add_argument('lang')
    a.add_argument('patterns')
    a.add_argument('words')
    a.add_argument('--min-letters', type=int, default=7)
    a.add_argument('--leave-out', type=int, default=0)
    a.add_argument('--max-forbidden', type=float)
    a.add_argument('--min-covered', type=float)
    a.add_argument('--show', type=int, default=0)
    args = a.parse_args()
    patterns, left_min, right_min = load_patterns(args.patterns)
    longest = max(len(p) for p in patterns)
    words, seen = [], set()
    with open(args.words, encoding='utf-8') as f:
        for n, line in enumerate(f):
            w = line.strip()
            if args.leave_out and n % args.leave_out == 0:
                continue
            if len(w) < args.min_letters or not w.isalpha() or w.lower() in seen:
                continue
            try:
                w.encode('cp1252')
            except UnicodeEncodeError:
                continue
            seen.add(w.lower())
            words.append(w)
    results = {}
    for at in range(0, len(words), 2000):
        chunk = words[at:at + 2000]
        out = subprocess.run([args.qdoc, 'hyphenate', '--lang', args.lang] + chunk, capture_output=True,
                             text=True, check=True).stdout.splitlines()
        for line in out:
            word, hyphenated = line.split(' ', 1)
            results[word] = hyphenated
    forbidden, breakable, covered = [], 0, 0
    for w in words:
        h = results[w]
        given, letters = set(), 0
        for c in h:
            if c == '-':
                given.add(letters)
            else:
                letters += 1
        ok = allowed(w.lower(), patterns, longest, left_min, right_min)
        if given - ok:
            forbidden.append((w, h))
        if ok:
            breakable += 1
            covered += bool(given)
    share_forbidden = 100.0 * len(forbidden) / max(1, len(words))
    share_covered = 100.0 * covered / max(1, breakable)
    print(f'{args.words}: {len(words)} words of {args.min_letters} letters or more; '
          f'{len(forbidden)} ({share_forbidden:.2f} %) with a forbidden break; '
          f'{covered} of {breakable} breakable words ({share_covered:.1f} %) get a break')
    for w, h in forbidden[:args.show]:
        print('  forbidden:', h)
    failed = (args.max_forbidden is not None and share_forbidden > args.max_forbidden) or \
             (args.min_covered is not None and share_covered < args.min_covered)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
