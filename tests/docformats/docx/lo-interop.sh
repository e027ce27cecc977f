#!/usr/bin/env bash
# Our DOCX of every fixture and corpus document is a well-formed package that
# an outside office suite reads: each part passes `xmllint --noout`, the
# archive passes `unzip -t`, and LibreOffice converts it to the text that
# `qdoc text` gives for the original. Files that lo-interop-known.txt names
# may read other text, for the reason given there; the check says when one
# of them reads alike again. Skipped (77) where the tools are missing.
# Usage: lo-interop.sh QDOC WORK_DIR FOLDER...
set -u
qdoc="$1" work="$2"
shift 2
known="$(dirname "$0")/lo-interop-known.txt"
for tool in soffice xmllint unzip; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/out" "$work/txt" "$work/parts"
failed=0 count=0 differ=0
isKnown() { grep -q "^$1 " "$known" 2> /dev/null; }
for folder in "$@"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' f; do
    g="$(basename "$(dirname "$f")")"
    n="$g--$(basename "$f")"
    n="${n%.*}_${f##*.}"
    "$qdoc" text "$f" > "$work/txt/$n.expected" 2> /dev/null || continue  # a file we do not open
    count=$((count + 1))
    if ! "$qdoc" convert "$f" "$work/out/$n.docx" 2> "$work/out/$n.err"; then
      echo "FAIL $g/$(basename "$f"): qdoc could not save it as DOCX"; failed=$((failed + 1)); continue
    fi
    if ! unzip -tq "$work/out/$n.docx" > /dev/null 2>&1; then
      echo "FAIL $g/$(basename "$f"): unzip -t rejects the package"; failed=$((failed + 1)); continue
    fi
    rm -rf "$work/parts/$n" && mkdir -p "$work/parts/$n"
    unzip -qo "$work/out/$n.docx" -d "$work/parts/$n"
    while IFS= read -r -d '' part; do
      if ! xmllint --noout "$part" 2> "$work/parts/$n.xmllint"; then
        echo "FAIL $g/$(basename "$f"): xmllint rejects ${part#$work/parts/$n/}"; failed=$((failed + 1))
      fi
    done < <(find "$work/parts/$n" \( -name '*.xml' -o -name '*.rels' \) -print0)
  done < <(find "$folder" -type f \( -name '*.docx' -o -name '*.rtf' -o -name '*.odt' -o -name '*.doc' \) -print0 | sort -z)
done
ls "$work/out/"*.docx > /dev/null 2>&1 || { echo "nothing converted"; exit 77; }
# One conversion of hundreds of files stops part of the way through, so the
# files go in batches, and a file a batch left without text goes again alone.
convert() {
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/txt" "$@" >> "$work/soffice.log" 2>&1
}
files=("$work/out/"*.docx)
for ((i = 0; i < ${#files[@]}; i += 40)); do convert "${files[@]:i:40}"; done
for f in "$work/out/"*.docx; do
  [ -f "$work/txt/$(basename "$f" .docx).txt" ] || convert "$f"
done
for f in "$work/out/"*.docx; do
  n="$(basename "$f" .docx)"
  # Not the text: LibreOffice's byte-order mark, line ends, blanks and tabs
  # at the ends of lines (ours ends table cells with a tab, LibreOffice gives
  # each cell its own line), and empty lines.
  norm() { sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' -e 's/[[:space:]]*$//' "$1" 2> /dev/null | grep -v '^$'; }
  norm "$work/txt/$n.expected" > "$work/txt/$n.a"
  norm "$work/txt/$n.txt" > "$work/txt/$n.b"
  if cmp -s "$work/txt/$n.a" "$work/txt/$n.b"; then
    isKnown "$n" && echo "now alike: $n (remove it from lo-interop-known.txt)"
    continue
  fi
  if isKnown "$n"; then differ=$((differ + 1)); continue; fi
  echo "FAIL $n: LibreOffice reads other text from our DOCX"
  diff "$work/txt/$n.a" "$work/txt/$n.b" | head -5
  failed=$((failed + 1))
done
echo "$((count - failed - differ)) of $count documents read alike, $differ differ for known reasons"
[ "$failed" -eq 0 ]
