#!/usr/bin/env bash
# Pictures for the README, taken from the built DLL under Xvfb:
#   docs/about.png      the About dialog
#   docs/configure.png  the configuration dialog, listing the image sets
#   docs/menu.png       the right-click menu
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mkdir -p build/logs docs

cmake --preset windows >build/logs/screenshot-configure.log 2>&1
cmake --build --preset windows --target kestrune_screenshot >build/logs/screenshot-build.log 2>&1
tool=$root/build/windows/bin/kestrune_screenshot.exe
[ -f "$tool" ] || { echo "screenshot: $tool was not built" >&2; exit 1; }

source scripts/wine-env.sh
export KESTRUNE_FORCE_XVFB=1
trap wine_stop EXIT
wine_start

# A docklet folder with the image sets' folders, for the configuration dialog's list.
docklet=$root/build/screenshot-docklet
rm -rf "$docklet"
mkdir -p "$docklet/icons"
for set in imagesets/*/; do
  if [ -d "$set" ]; then mkdir -p "$docklet/$(basename "$set")"; fi
done

shoot() {  # shoot <subject> <png under the repository>
  local out=$root/$2
  rm -f "$out"
  wine "$tool" "$1" "$(winepath -w "$out")" "$(winepath -w "$docklet")\\" </dev/null
  [ -s "$out" ] || { echo "screenshot: no picture for $1" >&2; return 1; }
  echo "screenshot: $2"
}

shoot about docs/about.png
shoot configure docs/configure.png
shoot menu docs/menu.png
