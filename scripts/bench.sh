#!/usr/bin/env bash
# The update benchmark: many updates of one item of the packaged docklet, timed by phase
# against the same face drawn by bare GDI+ calls.   bash scripts/bench.sh [updates]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
updates=${1:-10000}
mkdir -p build/logs
bash scripts/setup.sh >/dev/null
if ! { cmake --preset windows && cmake --build --preset windows; } >build/logs/bench-build.log 2>&1; then
  tail -n 40 build/logs/bench-build.log
  exit 1
fi
bash scripts/package.sh >/dev/null
source scripts/wine-env.sh
trap wine_stop EXIT
wine_start
wine "$root/build/windows/bin/bench.exe" --folder "$(winepath -w "$root/dist/Kestrune")" \
  --updates "$updates" </dev/null
