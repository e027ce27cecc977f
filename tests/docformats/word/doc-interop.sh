#!/usr/bin/env bash
# Other programs read the Word 97 files we write.
# 1. A large document (streams on both sides of the mini-stream cut-off, a
#    FAT long enough for DIFAT sectors) reads back through our reader, and
#    python3-olefile and "gsf list" find its streams; olefile reads title and
#    author from its summary information.
# 2. LibreOffice converts our .doc of every corpus and fixture file to the
#    words of the main text that we read from the original ("qdoc text",
#    compared word by word: the two programs lay out lines, tables and list
#    labels differently). Files that doc-interop-known.txt names may differ,
#    for the reason given there; the check says when one reads alike again.
# Skipped (77) where olefile, gsf or LibreOffice is missing.
# Usage: doc-interop.sh QDOC SHARED_DIR FIXTURES_DIR WORK_DIR
set -u
qdoc="$1" shared="$2" fixtures="$3" work="$4"
known="$(dirname "$0")/doc-interop-known.txt"
python=/usr/bin/python3
"$python" -c "import olefile" 2> /dev/null || { echo "python3-olefile is not installed"; exit 77; }
command -v gsf > /dev/null || { echo "gsf (libgsf-bin) is not installed"; exit 77; }
command -v soffice > /dev/null || { echo "LibreOffice is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work/out" "$work/txt"
failed=0

# 1. The container.
{
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\title Interop title}{\\author Ann Author}}\n'
  for i in $(seq 1 120000); do printf 'Paragraph %d of a document large enough for a long allocation table.\\par\n' "$i"; done
  printf '}\n'
} > "$work/large.rtf"
"$qdoc" convert "$work/large.rtf" "$work/large.doc" || { echo "FAIL: qdoc cannot write large.doc"; exit 1; }
if ! cmp -s <("$qdoc" text "$work/large.rtf") <("$qdoc" text "$work/large.doc"); then
  echo "FAIL: our reader reads other text from large.doc"; failed=$((failed + 1))
fi
"$python" - "$work/large.doc" << 'PY' || failed=$((failed + 1))
import struct, sys, olefile
f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
streams = sorted("/".join(e) for e in f.listdir())
assert streams == ["\x05SummaryInformation", "1Table", "WordDocument"], streams
with open(sys.argv[1], "rb") as raw:
    header = raw.read(512)
difat = struct.unpack_from("<I", header, 0x48)[0]
assert difat >= 1, "the file has no DIFAT sector"
assert f.get_size("WordDocument") > 7_000_000 and f.get_size("\x05SummaryInformation") < 4096
meta = f.get_metadata()
assert meta.title == b"Interop title" and meta.author == b"Ann Author", (meta.title, meta.author)
print("olefile reads", streams, "and", meta.title, meta.author)
PY
if ! gsf list "$work/large.doc" | grep -q "WordDocument"; then echo "FAIL: gsf lists no WordDocument"; failed=$((failed + 1)); fi

# 2. The text of every document we read.
isKnown() { grep -q "^$1 " "$known" 2> /dev/null; }
# A line break is U+2028 in our text and a new line in LibreOffice's; optional
# hyphens are in its text only.
words() { sed 's/\xe2\x80\xa8/\n/g; s/\xc2\xad//g' | tr -s '[:space:]' '\n' | sed '/^$/d'; }
count=0 differ=0
list="$work/files"
roots=("$fixtures")
if [ -d "$shared/corpus" ]; then roots+=("$shared/corpus"); else echo "no corpus at $shared/corpus: the fixtures only"; fi
find "${roots[@]}" -type f \( -name '*.rtf' -o -name '*.doc' -o -name '*.docx' -o -name '*.odt' \) | sort > "$list"
while read -r f; do
  n="$(basename "$f" | tr '.' '_')"
  "$qdoc" convert "$f" "$work/out/$n.doc" 2> /dev/null || { rm -f "$work/out/$n.doc"; continue; }
  main=$("$qdoc" dump "$f" 2> /dev/null | sed -n 's/^stories main=\([0-9]*\).*/\1/p')
  "$qdoc" text "$f" 2> /dev/null | head -n "${main:-0}" | sed 's/<[0-9]*>/ /g' > "$work/txt/$n.ours"
  echo "$f" > "$work/txt/$n.source"
done < "$list"
# LibreOffice converts in batches of 40, each with a profile of its own (one
# long batch can stop part way, and a shared profile is locked by other runs);
# a file a batch left without text is converted once more on its own.
toText() {
  local profile
  profile="$(mktemp -d "$work/profile.XXXXXX")"
  soffice -env:UserInstallation="file://$profile" --headless --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/txt" "$@" >> "$work/soffice.log" 2>&1
  rm -rf "$profile"
}
docs=("$work/out/"*.doc)
for ((i = 0; i < ${#docs[@]}; i += 40)); do toText "${docs[@]:i:40}"; done
for d in "${docs[@]}"; do
  [ -f "$work/txt/$(basename "$d" .doc).txt" ] || toText "$d"
done
for d in "$work/out/"*.doc; do
  n="$(basename "$d" .doc)"
  count=$((count + 1))
  if [ -f "$work/txt/$n.txt" ] && cmp -s <(words < "$work/txt/$n.ours") <(sed 's/\xef\xbb\xbf//' "$work/txt/$n.txt" | words); then
    isKnown "$n" && echo "now alike: $n (remove it from doc-interop-known.txt)"
    continue
  fi
  if isKnown "$n"; then differ=$((differ + 1)); continue; fi
  echo "FAIL $n ($(cat "$work/txt/$n.source")): LibreOffice reads other words from our .doc"
  diff <(words < "$work/txt/$n.ours") <(sed 's/\xef\xbb\xbf//' "$work/txt/$n.txt" 2> /dev/null | words) | head -4
  failed=$((failed + 1))
done
echo "$((count - differ - failed)) of $count documents read alike, $differ differ for known reasons"
[ "$failed" -eq 0 ]
