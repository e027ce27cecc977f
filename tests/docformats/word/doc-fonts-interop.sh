#!/usr/bin/env bash
# The fonts of the text of every corpus Word file, as we read them ("qdoc
# dump", dump-fonts.py), are those LibreOffice shows for it (converted to
# flat OpenDocument, fodt-fonts.py): the same set of font names. Files that
# doc-fonts-known.txt names may differ, for the reason given there; the check
# says when one reads alike again. Skipped (77) without LibreOffice or the
# corpus.
# Usage: doc-fonts-interop.sh QDOC CORPUS_DIR WORK_DIR
set -u
qdoc="$1" corpus="$2/doc" work="$3"
here="$(dirname "$0")"
known="$here/doc-fonts-known.txt"
command -v soffice > /dev/null || { echo "LibreOffice is not installed"; exit 77; }
[ -d "$corpus" ] || { echo "no corpus at $corpus"; exit 77; }
rm -rf "$work" && mkdir -p "$work/fodt"
profile="$(mktemp -d "$work/profile.XXXXXX")"
soffice -env:UserInstallation="file://$profile" --headless --convert-to fodt --outdir "$work/fodt" \
  "$corpus"/*.doc > "$work/soffice.log" 2>&1
rm -rf "$profile"
# LibreOffice numbers a second face of one name ("Times New Roman1").
names() { sed 's/\t\(.*[^0-9]\)[0-9]$/\t\1/' | cut -f2 | sort -u; }
isKnown() { grep -q "^$1 " "$known" 2> /dev/null; }
failed=0 count=0
for f in "$work"/fodt/*.fodt; do
  n="$(basename "$f" .fodt)"
  count=$((count + 1))
  theirs="$(/usr/bin/python3 "$here/fodt-fonts.py" "$f" | names)"
  ours="$("$qdoc" dump "$corpus/$n.doc" 2> /dev/null | /usr/bin/python3 "$here/dump-fonts.py" | names)"
  if [ "$theirs" = "$ours" ]; then
    isKnown "$n" && echo "now alike: $n (remove it from doc-fonts-known.txt)"
    continue
  fi
  isKnown "$n" && continue
  echo "FAIL $n: LibreOffice shows [$(echo $theirs)], we show [$(echo $ours)]"
  failed=$((failed + 1))
done
echo "$count files compared, $failed differ"
[ "$count" -gt 40 ] && [ "$failed" -eq 0 ]
