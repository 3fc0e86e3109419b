#!/usr/bin/env bash
# Sets up, builds, puts the installable docklet folder together (dist/Kestrune and
# dist/Kestrune.zip) and runs it in our dock under Wine (Xvfb when there is no display),
# printing the live label each second and writing the face to dist/face.png.
#   bash scripts/run.sh [seconds]        default 10; 0 runs until the window is closed
#   extra dock options after the seconds, e.g.: bash scripts/run.sh 20 --instances 3
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}
shift || true
mkdir -p build/logs

bash scripts/setup.sh
echo "== build"
if ! { cmake --preset windows && cmake --build --preset windows; } >build/logs/run-build.log 2>&1; then
  tail -n 40 build/logs/run-build.log
  exit 1
fi
bash scripts/package.sh

source scripts/wine-env.sh
trap wine_stop EXIT
wine_start
echo "== running Kestrune in the dock for ${seconds}s (display $DISPLAY)"
wine "$root/build/windows/bin/dock.exe" --folder "$(winepath -w "$root/dist/Kestrune")" \
  --seconds "$seconds" --print-labels --png "$(winepath -w "$root/dist/face.png")" "$@" </dev/null
echo "== face written to dist/face.png"
