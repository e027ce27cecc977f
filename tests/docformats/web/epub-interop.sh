#!/usr/bin/env bash
# Our e-books are packages that outside readers accept: for every fixture and
# corpus document the archive passes `unzip -t` with the stored "mimetype"
# first, and `xmllint --noout` (which does not read the DTDs) accepts every
# chapter, the OPF and the NCX. epubcheck checks the books of the e-book
# fixtures, whose features (headings, lists, tables, notes, a cover, pictures
# stored once, symbols) every book uses. Skipped (77) where the tools are missing.
# Usage: epub-interop.sh QDOC WORK_DIR EPUB_FIXTURES FOLDER...
set -u
qdoc="$1" work="$2" fixtures="$3"
shift 3
for tool in xmllint unzip zipinfo java; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 77; }
done
epubcheck=/usr/share/java/epubcheck.jar
[ -f "$epubcheck" ] || { echo "epubcheck is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work/out" "$work/parts"
failed=0 count=0
check() {  # FILE NAME: the package checks of one book
  local f="$1" n="$2" book="$work/out/$2.epub"
  if ! "$qdoc" convert "$f" "$book" 2> "$work/out/$n.err"; then
    echo "FAIL $n: qdoc could not save it as an e-book"; failed=$((failed + 1)); return 1
  fi
  if ! unzip -tq "$book" > /dev/null 2>&1; then
    echo "FAIL $n: unzip -t rejects the archive"; failed=$((failed + 1)); return 1
  fi
  if ! zipinfo "$book" 2> /dev/null | sed -n 3p | grep -q ' stor .* mimetype$'; then
    echo "FAIL $n: the first entry is not the stored mimetype"; failed=$((failed + 1))
  fi
  rm -rf "$work/parts/$n" && mkdir -p "$work/parts/$n"
  unzip -qo "$book" -d "$work/parts/$n"
  while IFS= read -r -d '' part; do
    if ! xmllint --noout "$part" 2> "$work/parts/$n.xmllint"; then
      echo "FAIL $n: xmllint rejects ${part#$work/parts/$n/}"; failed=$((failed + 1))
    fi
  done < <(find "$work/parts/$n" \( -name '*.html' -o -name '*.opf' -o -name '*.ncx' -o -name '*.xml' \) -print0)
  return 0
}
for f in "$fixtures"/*.rtf; do
  n="fixture--$(basename "${f%.*}")"
  count=$((count + 1))
  check "$f" "$n" || continue
  if ! java -jar "$epubcheck" -q "$work/out/$n.epub" > "$work/out/$n.epubcheck" 2>&1; then
    echo "FAIL $n: epubcheck reports"; sed 's/^/    /' "$work/out/$n.epubcheck" | head -20; failed=$((failed + 1))
  fi
done
for folder in "$@"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' f; do
    n="$(basename "$(dirname "$f")")--$(basename "$f")"
    "$qdoc" text "$f" > /dev/null 2>&1 || continue  # a file we do not open
    count=$((count + 1))
    check "$f" "$n"
  done < <(find "$folder" -type f \( -name '*.rtf' -o -name '*.docx' -o -name '*.odt' -o -name '*.doc' \) -print0 | sort -z)
done
echo "$count books, $failed failures"
[ "$failed" -eq 0 ]
