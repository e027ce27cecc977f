#!/usr/bin/env python3
"""The comparison of web-interop.sh: for each document of WORK/in, the share of
the letters of its words (`qdoc text`) that LibreOffice's text of our web page
(WORK/txt/NAME.txt) and of our e-book's chapters in spine order
(WORK/txt/NAME--chapterNNN.txt) hold in the same order. Below 99 % fails."""
import glob
import os
import re
import sys
from difflib import SequenceMatcher

work = sys.argv[1]
word = re.compile(r"[^\W\d_]+")


def lines(path):
    """The words of each non-empty line."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [ws for ws in (word.findall(line.casefold()) for line in f) if ws]
    except OSError:
        return []


def greedy(ours, theirs):
    # Each of our words is looked for a little way ahead of the last one
    # found: words the page adds (labels, note numbers) are passed over.
    matched, at = 0, 0
    for w in ours:
        ahead = theirs[at:at + 60]
        if w in ahead:
            at += ahead.index(w) + 1
            matched += len(w)
    return matched


def found(ours, theirs):
    # Lines that read alike are matched first, in order; within the stretches
    # between them, word by word.
    total = sum(len(w) for ws in ours for w in ws)
    if not total:
        return 1.0
    m = SequenceMatcher(None, [" ".join(ws) for ws in ours], [" ".join(ws) for ws in theirs], autojunk=False)
    matched = 0
    for tag, i1, i2, j1, j2 in m.get_opcodes():
        if tag == "equal":
            matched += sum(len(w) for ws in ours[i1:i2] for w in ws)
        else:
            # A few lines around: the pairing may have put a moved line beside.
            near = theirs[max(0, j1 - 5):j2 + 5]
            matched += greedy([w for ws in ours[i1:i2] for w in ws], [w for ws in near for w in ws])
    return matched / total


def known(path):
    """Documents that differ for a reason the page and the book have, by name."""
    reasons = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    name, _, reason = line.strip().partition(" ")
                    reasons[name] = reason
    except OSError:
        pass
    return reasons


reasons = known(os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-interop-known.txt"))
failed = differ = 0
names = sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(work, "in", "*.txt")))
for n in names:
    ours = lines(os.path.join(work, "in", n + ".txt"))
    page = lines(os.path.join(work, "txt", n + ".txt"))
    book = [ws for p in sorted(glob.glob(os.path.join(work, "txt", n + "--chapter*.txt"))) for ws in lines(p)]
    shares = [(what, found(ours, theirs)) for what, theirs in (("web page", page), ("e-book", book))]
    low = [(what, share) for what, share in shares if share < 0.99]
    if n in reasons:
        if low:
            differ += 1
            print(f"known: {n} ({reasons[n]})")
        else:
            print(f"now alike: {n} (remove it from web-interop-known.txt)")
        continue
    for what, share in low:
        failed += 1
        print(f"FAIL {n}: LibreOffice reads {share:.1%} of the letters from our {what}")
print(f"{len(names)} documents, {differ} differ for known reasons, {failed} failures")
sys.exit(1 if failed else 0)
