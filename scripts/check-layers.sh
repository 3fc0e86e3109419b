#!/usr/bin/env bash
# Which folder may include which, declared in the one table below. The DLL's folders
# stand on floors: a folder includes its own headers and those of lower floors, never
# its own floor's neighbours or a higher one. Our dock, the tools and the tests stand
# beside the DLL and include what the table gives them. Reads every #include "folder/..."
# of every folder with C++ sources, fails on one the table does not allow (or on a
# folder or header the table does not know), and prints the floors.
#
#   bash scripts/check-layers.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (check-layers takes none)"
cd "$KESTRUNE_ROOT"

# floor <n> <folders...>: the DLL's floors, lowest first.
# <folder> <folder or header> <why>: what a folder beside the DLL may include besides its
# own; a header of the DLL named here is one it drives or tests on purpose.
table=$(cat <<'TABLE'
floor 0 platform
floor 1 core resources
floor 2 uptime render
floor 3 update
floor 4 ui
floor 5 dll

dockhost platform                 the owners, GDI+ and the dock's side of the ABI
dockhost core/instance.h          an item's record, read as the tests see it
dockhost resources/resource.h     the load cycle presses the dialog's buttons by id

tools platform                    the owners, GDI+ and the dock's side of the ABI
tools dockhost                    our dock
tools core/instance.h             the soak and the screenshots drive an item's record
tools core/settings.h             the face commands start from the default settings
tools core/label_bits.h           the soak checks the label against the docklet's rule
tools core/text.h                 the image-set check reads names as the docklet does
tools uptime/breakdown.h          the benchmark and the soak break uptimes down as it does
tools uptime/perf_query.h         the benchmark times the platform's own query as the docklet makes it
tools ui/menu_model.h             the soak and the load benchmark choose menu entries by id
tools resources/resource.h        the soak and the screenshots drive the dialogs by id
tools render/face.h               the face command and the benchmark draw the docklet's face
tools render/face_layout.h        the benchmark and the image-set check place the digits
tools render/image_set.h          the face command loads a set as the docklet does

tests *                           the tests test every part
TABLE
)

declare -A floor allowed
dll_folders=()
beside=()
while read -r first second rest; do
  [ -n "$first" ] || continue
  if [ "$first" = floor ]; then
    for f in $rest; do floor[$f]=$second; dll_folders+=("$f"); done
  else
    [[ " ${beside[*]-} " == *" $first "* ]] || beside+=("$first")
    allowed[$first]+=" $second "
  fi
done <<<"$table"

failures=0
fail() { echo "check-layers: $*"; failures=$((failures + 1)); }

# A header the table names must be there: a stale line would allow what no longer is.
for who in "${beside[@]}"; do
  read -ra given <<<"${allowed[$who]}"
  for what in "${given[@]}"; do
    case $what in
      *.h) [ -f "$what" ] || fail "the table lets $who include $what, which is not there" ;;
    esac
  done
done

# Every folder with C++ sources has its place in the table.
while read -r top; do
  [ -n "${floor[$top]:-}" ] || [ -n "${allowed[$top]:-}" ] ||
    fail "$top/ holds C++ sources but has no place in the table"
done < <(find . -path ./build -prune -o -path ./dist -prune -o -path './.*' -prune -o \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.rc' \) -print |
  cut -d/ -f2 | sort -u)

# May <from> include <path>? Says why not, or nothing.
judge() {
  local from=$1 path=$2 to=${2%%/*}
  [ "$to" = "$from" ] && return 0
  if [ -n "${floor[$from]:-}" ]; then
    if [ -z "${floor[$to]:-}" ]; then
      echo "$to/ is not one of the DLL's floors"
    elif [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
      echo "$to/ is on floor ${floor[$to]}, $from/ on floor ${floor[$from]}"
    fi
    return 0
  fi
  case ${allowed[$from]} in
    *" * "* | *" $to "* | *" $path "*) return 0 ;;
  esac
  echo "the table gives $from/ neither $to/ nor $path"
}

for from in "${dll_folders[@]}" "${beside[@]}"; do
  [ -d "$from" ] || continue
  # file:line:#include "to/..." (or <to/...> when to is one of the tree's folders)
  while IFS=: read -r file line text; do
    [[ $text =~ include[[:space:]]*[\"\<]([^\">]*) ]] || continue
    path=${BASH_REMATCH[1]}
    [[ $path == */* ]] || continue
    [[ $text =~ \" ]] || [ -d "${path%%/*}" ] || [ -n "${floor[${path%%/*}]:-}" ] || continue
    reason=$(judge "$from" "$path")
    [ -z "$reason" ] || fail "$file:$line includes $path: $reason"
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' --include='*.rc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$from" || true)
done

if [ $failures -ne 0 ]; then
  echo "check-layers: $failures fault(s); the table is at the top of scripts/check-layers.sh"
  exit 1
fi
while read -r first second rest; do
  [ "$first" = floor ] || continue
  present=()
  for f in $rest; do [ -d "$f" ] && present+=("$f"); done
  [ ${#present[@]} -eq 0 ] || echo "check-layers: floor $second: ${present[*]}"
done <<<"$table"
echo "check-layers: beside the DLL: ${beside[*]}; every include as the table allows"
