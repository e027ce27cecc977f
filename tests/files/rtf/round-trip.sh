#!/usr/bin/env bash
# Load, save as RTF and load again gives the same model: for every RTF file
# given (fixtures and the corpus), `qdoc dump` of the file equals `qdoc dump`
# of our RTF of it, written compact and written for other programs.
#
# Before the dumps are compared:
# - character style numbers (format records {8:n}) are removed from both: the
#   writer writes none except around note references, where the reader stores
#   the numbers of the writer's own note styles;
# - the ids that records and paragraph formats hold for sections, rows,
#   objects, fields and lists are numbered by their first appearance: they
#   are handles into the document's table of objects, given in the order the
#   reader makes the objects, and lists no paragraph uses are not written;
#   font numbers (records {0:n}) likewise: they number the fonts of one run
#   of the program, in the order its documents name them;
# - the list table's lines go: the writer writes only the lists in use and
#   gives each the list id 65535 + its number.
# Usage: round-trip.sh QDOC WORK_DIR FILE_OR_FOLDER...
set -u
qdoc="$1" work="$2"
shift 2
rm -rf "$work" && mkdir -p "$work"
files=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$arg" -name '*.rtf' | sort)
  elif [ -f "$arg" ]; then
    files+=("$arg")
  fi
done
[ "${#files[@]}" -gt 0 ] || { echo "no RTF files to try"; exit 77; }
normalise() {
  sed -E -e 's/\{8:-?[0-9]+\}//g' -e '/^lists [0-9]+$/d' -e '/^  list [0-9]+ id=/d' "$1" | awk '
    function canon(kind, id) {
      if (!((kind, id) in seen)) seen[kind, id] = ++count[kind]
      return seen[kind, id]
    }
    {
      line = ""
      rest = $0
      while (match(rest, /\{(0|2[5-9]|3[01]):-?[0-9]+\}| p17=-?[0-9]+/)) {
        token = substr(rest, RSTART, RLENGTH)
        if (token ~ /^ p17=/) {
          id = substr(token, 6)
          token = " p17=" (id == 0 ? 0 : canon("list", id))
        } else {
          split(substr(token, 2, length(token) - 2), part, ":")
          kind = (part[1] == 30 || part[1] == 31) ? "field" : (part[1] == 29 ? 28 : part[1])
          token = "{" part[1] ":" canon(kind, part[2]) "}"
        }
        line = line substr(rest, 1, RSTART - 1) token
        rest = substr(rest, RSTART + RLENGTH)
      }
      print line rest
    }'
}
failed=0
for f in "${files[@]}"; do
  name="$(echo "$f" | tr / _ | sed "s/^[._]*//")"
  if ! "$qdoc" dump "$f" > "$work/$name.a" 2> /dev/null; then
    echo "FAIL $f: it does not load"; failed=$((failed + 1)); continue
  fi
  for mode in compact interchange; do
    flag=""
    [ "$mode" = interchange ] && flag="--interchange"
    if ! "$qdoc" convert $flag "$f" "$work/$name.$mode.rtf" 2> /dev/null ||
       ! "$qdoc" dump "$work/$name.$mode.rtf" > "$work/$name.$mode" 2> /dev/null; then
      echo "FAIL $f ($mode): our RTF of it does not save or load"; failed=$((failed + 1)); continue
    fi
    if ! diff <(normalise "$work/$name.a") <(normalise "$work/$name.$mode") > "$work/$name.$mode.diff"; then
      echo "FAIL $f ($mode): the model differs after the round trip"
      head -8 "$work/$name.$mode.diff"
      failed=$((failed + 1))
    fi
  done
done
echo "$(( ${#files[@]} * 2 - failed )) of $(( ${#files[@]} * 2 )) round trips alike"
[ "$failed" -eq 0 ]
