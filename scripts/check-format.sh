#!/usr/bin/env bash
# The DLL's C++ (platform/, core/, resources/, uptime/, render/, update/, ui/, dll/) is
# laid out as .clang-format says. Names each line that is not; `clang-format -i <file>`
# lays the file out again.
#
#   bash scripts/check-format.sh
#
# The tree is kept so that Debian 12's clang-format (14) and Debian 13's (19) agree on
# it, and a verdict of either fails the check. Another version may lay some lines out
# otherwise: its verdict is shown in one line, and the check does not fail on it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (check-format takes none)"
cd "$KESTRUNE_ROOT"
command -v clang-format >/dev/null ||
  { echo "check-format: clang-format is not installed: run bash scripts/setup.sh first (as root)" >&2; exit 1; }
version=$(clang-format --version | sed -n 's/.*version \([0-9][0-9.]*\).*/\1/p' | head -n 1)
major=${version%%.*}

files=()
for folder in platform core resources uptime render update ui dll; do
  [ -d "$folder" ] || continue
  while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -name '*.h' -o -name '*.cpp' | sort)
done
what="${#files[@]} files of the DLL (platform core resources uptime render update ui dll) against .clang-format, by clang-format ${version:-of no known version}"
case $major in
  14|19)
    if ! clang-format --dry-run --Werror "${files[@]}"; then
      echo "check-format: the lines above are not laid out as .clang-format says ($what)" >&2
      exit 1
    fi
    echo "check-format: $what: all laid out so" ;;
  *)
    lines=$(clang-format --dry-run "${files[@]}" 2>&1 | grep -c 'warning:\|error:' || true)
    echo "check-format: $what, not 14 or 19 that the tree is kept for: $lines lines laid out otherwise, not a failure" ;;
esac
