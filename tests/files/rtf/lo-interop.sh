#!/usr/bin/env bash
# LibreOffice reads our RTF of every corpus file to the text it reads from the
# original. The texts of the originals are committed (tests/fixtures/rtf-corpus-lo,
# made by the command in its README); this check needs LibreOffice only for
# our output, and is skipped (77) where it is not installed.
# Usage: lo-interop.sh QDOC CORPUS_DIR EXPECTED_DIR WORK_DIR [--interchange]
set -u
qdoc="$1" corpus="$2" expected="$3" work="$4" mode="${5:-}"
command -v soffice > /dev/null || { echo "LibreOffice is not installed"; exit 77; }
[ -d "$corpus" ] || { echo "no corpus at $corpus"; exit 77; }
rm -rf "$work" && mkdir -p "$work/out" "$work/txt"
failed=0 count=0
for f in "$corpus"/*/*.rtf; do
  rel="${f#"$corpus"/}"
  name="$(echo "${rel%.rtf}" | tr / _)"
  count=$((count + 1))
  if ! "$qdoc" convert $mode "$f" "$work/out/$name.rtf" 2> "$work/out/$name.err"; then
    echo "FAIL $rel: qdoc could not convert it"; failed=$((failed + 1)); continue
  fi
done
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$work/txt" "$work"/out/*.rtf > "$work/soffice.log" 2>&1
for f in "$corpus"/*/*.rtf; do
  rel="${f#"$corpus"/}"
  name="$(echo "${rel%.rtf}" | tr / _)"
  [ -f "$work/out/$name.rtf" ] || continue
  if ! cmp -s "$expected/${rel%.rtf}.txt" "$work/txt/$name.txt"; then
    echo "FAIL $rel: LibreOffice reads other text from our output"
    diff "$expected/${rel%.rtf}.txt" "$work/txt/$name.txt" | head -5
    failed=$((failed + 1))
  fi
done
echo "$((count - failed)) of $count corpus files read alike"
[ "$failed" -eq 0 ]
