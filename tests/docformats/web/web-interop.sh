#!/usr/bin/env bash
# LibreOffice reads our web page of a document, and the chapters of its
# e-book in spine order, to the text `qdoc text` shows of it. Compared are
# the letters of the words, in order: what the page and the book write differently
# by design is not text that goes missing (list labels and note numbers
# written as text, tab fills of blanks or dots, the notes gathered in a
# section at the end). What LibreOffice cannot read back is counted: at
# least 99 % of the document's letters must be found in order in each. The
# letters of symbol fonts, which the page and the book show as pictures, are
# the known loss. Skipped (77) where LibreOffice is not installed.
# Usage: web-interop.sh QDOC WORK_DIR FOLDER...
set -u
qdoc="$1" work="$2"
shift 2
command -v soffice > /dev/null || { echo "LibreOffice is not installed"; exit 77; }
command -v unzip > /dev/null || { echo "unzip is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work/in" "$work/html" "$work/txt"
count=0
for folder in "$@"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    [ "$size" -le 2000000 ] || continue  # the comparison is quadratic at worst
    n="$(basename "$(dirname "$f")")--$(basename "${f%.*}")"
    "$qdoc" text "$f" > "$work/in/$n.txt" 2> /dev/null || continue
    "$qdoc" convert "$f" "$work/html/$n.htm" 2> /dev/null || { echo "FAIL $n: no web page"; continue; }
    "$qdoc" convert "$f" "$work/in/$n.epub" 2> /dev/null || { echo "FAIL $n: no e-book"; continue; }
    mkdir -p "$work/in/$n.book" && unzip -qo "$work/in/$n.epub" -d "$work/in/$n.book"
    # The chapters in spine order, renamed so that their order is their names'.
    i=0
    for id in $(grep -o '<itemref idref="[^"]*"' "$work/in/$n.book/Ops/content.opf" | sed 's/.*="\(.*\)"/\1/'); do
      href=$(grep -o "<item id=\"$id\" href=\"[^\"]*\"" "$work/in/$n.book/Ops/content.opf" | sed 's/.*href="\(.*\)"/\1/')
      i=$((i + 1))
      cp "$work/in/$n.book/Ops/$href" "$work/html/$n--chapter$(printf %03d $i).html"
    done
    count=$((count + 1))
  done < <(find "$folder" -type f -name '*.rtf' -print0 | sort -z)
done
soffice -env:UserInstallation="file://$work/profile" --headless --infilter="HTML (StarWriter)" \
  --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "$work/html/"*.htm "$work/html/"*.html \
  > "$work/soffice.log" 2>&1
python3 "$(dirname "$0")/web-interop-compare.py" "$work"
