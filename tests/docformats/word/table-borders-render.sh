#!/usr/bin/env bash
# The borders of a Word table drawn from the table's own borders (the cells
# give none) are drawn on the page, and still drawn after a save as RTF:
# the page of the corpus file with a two-row table shows its three
# horizontal rules. Skipped (77) without the corpus.
# Usage: table-borders-render.sh QDOC CORPUS_DIR WORK_DIR
set -u
qdoc="$1" corpus="$2" work="$3"
doc="$corpus/doc/poi__simple-table.doc"
[ -f "$doc" ] || { echo "no corpus file $doc"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
rules() { /usr/bin/python3 "$(dirname "$0")/ruled-rows.py" "$1" 400; }
failed=0
"$qdoc" render "$doc" --out "$work/doc.png" || exit 1
"$qdoc" convert "$doc" "$work/table.rtf" || exit 1
"$qdoc" render "$work/table.rtf" --out "$work/rtf.png" || exit 1
for page in doc rtf; do
  n="$(rules "$work/$page.png")"
  if [ "$n" -lt 3 ]; then echo "FAIL: the $page page shows $n rules of the table, not 3"; failed=1; fi
done
grep -q '\\clbrdrt' "$work/table.rtf" || { echo "FAIL: the RTF names no cell border"; failed=1; }
exit "$failed"
