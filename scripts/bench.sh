#!/usr/bin/env bash
# The update benchmark: many updates of one item of the packaged docklet, for faces of
# four, six and nine digits (default 3000 of each, about ten minutes under Wine), timed
# by phase and by step against the same faces drawn by bare GDI+ calls, with the
# platform's own performance-data query, ticks, item starts and the process after every
# phase; then, in a process of its own with no docklet loaded, the platform's query with
# the print spooler's library resident and without (300 queries each), with the
# wineserver's CPU time per query.
#
#   bash scripts/bench.sh [UPDATES]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2 is not an option; only the number of updates may be given"
updates=${1:-3000}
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
# The wineserver's CPU time is counted when it can be found; the figures come without it
# otherwise.
server=()
if pid=$(wineserver_pid); then server=(--wineserver-pid "$pid"); fi
wine build/windows/bin/bench.exe --folder "$(wine_path dist/Kestrune)" \
  --query-states 300 ${server[@]+"${server[@]}"} </dev/null
