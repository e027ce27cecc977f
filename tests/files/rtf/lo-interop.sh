#!/usr/bin/env bash
# LibreOffice reads our RTF of every corpus file to the text it reads from the
# original. The texts of the originals are committed (tests/fixtures/rtf-corpus-lo,
# made by the command in its README); this check needs LibreOffice only for
# our output, and is skipped (77) where it is not installed.
# Files that lo-interop-known.txt names may differ, for the reason given
# there; the check says when one of them reads alike again. LibreOffice puts
# U+2006 beside the spaces of a run of spaces in files without a generator
# group, never in ours (which has one): those characters are left out of both
# texts.
# Usage: lo-interop.sh QDOC CORPUS_DIR EXPECTED_DIR WORK_DIR [--interchange]
set -u
qdoc="$1" corpus="$2" expected="$3" work="$4" mode="${5:-}"
known="$(dirname "$0")/lo-interop-known.txt"
command -v soffice > /dev/null || { echo "LibreOffice is not installed"; exit 77; }
[ -d "$corpus" ] || { echo "no corpus at $corpus"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
failed=0 count=0 differ=0
m="${mode#--}"
isKnown() { grep -q "^$1 \(${m:-compact}\|any\) " "$known" 2> /dev/null; }
for group in "$corpus"/*/; do
  g="$(basename "$group")"
  mkdir -p "$work/out/$g" "$work/txt/$g"
  for f in "$group"*.rtf; do
    n="$(basename "$f" .rtf)"
    count=$((count + 1))
    # Our RTF keeps the original's name: fields such as FILENAME show it.
    if ! "$qdoc" convert $mode "$f" "$work/out/$g/$n.rtf" 2> "$work/out/$g/$n.err"; then
      if isKnown "$g/$n.rtf"; then differ=$((differ + 1)); echo "known: $g/$n.rtf does not convert"; continue; fi
      echo "FAIL $g/$n.rtf: qdoc could not convert it"; failed=$((failed + 1)); continue
    fi
  done
  ls "$work/out/$g/"*.rtf > /dev/null 2>&1 || continue
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/txt/$g" "$work/out/$g/"*.rtf >> "$work/soffice.log" 2>&1
  for f in "$work/out/$g/"*.rtf; do
    n="$(basename "$f" .rtf)"
    sed 's/\xe2\x80\x86//g' "$expected/$g/$n.txt" > "$work/txt/$g/$n.expected"
    sed 's/\xe2\x80\x86//g' "$work/txt/$g/$n.txt" > "$work/txt/$g/$n.ours"
    if cmp -s "$work/txt/$g/$n.expected" "$work/txt/$g/$n.ours"; then
      isKnown "$g/$n.rtf" && echo "now alike: $g/$n.rtf (remove it from lo-interop-known.txt)"
      continue
    fi
    if isKnown "$g/$n.rtf"; then differ=$((differ + 1)); echo "known: $g/$n.rtf reads other text"; continue; fi
    echo "FAIL $g/$n.rtf: LibreOffice reads other text from our output"
    diff "$work/txt/$g/$n.expected" "$work/txt/$g/$n.ours" | head -5
    failed=$((failed + 1))
  done
done
echo "$((count - failed - differ)) of $count corpus files read alike, $differ differ for known reasons"
[ "$failed" -eq 0 ]
