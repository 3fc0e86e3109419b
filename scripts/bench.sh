#!/usr/bin/env bash
# The update benchmark: many updates of one item of the packaged docklet (default
# 10000), timed by phase against the same face drawn by bare GDI+ calls.
#
#   bash scripts/bench.sh [UPDATES]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2 is not an option; only the number of updates may be given"
updates=${1:-10000}
whole_number "the number of updates" "$updates" 1
cd "$KESTRUNE_ROOT"
bash scripts/setup.sh >/dev/null
build_targets bench Kestrune bench
bash scripts/package.sh >/dev/null
source scripts/wine-env.sh
trap wine_stop EXIT
wine_start
wine build/windows/bin/bench.exe --folder "$(wine_path dist/Kestrune)" \
  --updates "$((10#$updates))" </dev/null
