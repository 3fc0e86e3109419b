#!/usr/bin/env bash
# The DLL's C++ (platform/, core/, resources/, uptime/, render/, update/, ui/, dll/) is
# laid out as .clang-format says, with Debian 12's clang-format 14. Names each line
# that is not; `clang-format -i <file>` lays the file out again.
#
#   bash scripts/check-format.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (check-format takes none)"
cd "$KESTRUNE_ROOT"
command -v clang-format >/dev/null ||
  { echo "check-format: clang-format is not installed: run bash scripts/setup.sh first (as root)" >&2; exit 1; }

files=()
for folder in platform core resources uptime render update ui dll; do
  [ -d "$folder" ] || continue
  while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -name '*.h' -o -name '*.cpp' | sort)
done
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: the lines above are not laid out as .clang-format says" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
