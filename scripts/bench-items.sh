#!/usr/bin/env bash
# What a user pays for items of the packaged docklet: 1, 8 and 32 items, each in a
# process of its own, ticking once a second on their own timers for a while (default 60
# seconds), the platform answering the performance-data query; the CPU time per item
# per second of the process and of the wineserver (where Windows would count kernel
# time), and heap, private memory, kernel handles and GDI objects per item.
#
#   bash scripts/bench-items.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2 is not an option; only the seconds may be given"
seconds=${1:-60}
whole_number "the seconds" "$seconds" 1 86400
cd "$KESTRUNE_ROOT"
bash scripts/setup.sh >/dev/null
build_targets bench-items Kestrune bench
bash scripts/package.sh >/dev/null
source scripts/wine-env.sh
trap wine_stop EXIT
wine_start
server=()
if pid=$(wineserver_pid); then server=(--wineserver-pid "$pid"); fi
for items in 1 8 32; do
  wine build/windows/bin/bench.exe --folder "$(wine_path dist/Kestrune)" \
    --items "$items" --seconds "$((10#$seconds))" ${server[@]+"${server[@]}"} </dev/null
done
