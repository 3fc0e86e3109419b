#!/usr/bin/env bash
# A simulated day of the real Kestrune.dll in our host under Wine: three items updated
# 86,400 times each as fast as the updates complete, with menu choices and configuration
# dialogs along the way, and memory, kernel handles, GDI and GDI+ objects reported at the
# start and the end. Takes tools/soak's options (see --help), e.g.
#   bash scripts/soak.sh                    # the whole day (about half an hour under Wine)
#   bash scripts/soak.sh --updates 2000     # a short run
#   bash scripts/soak.sh --dialogs 1000     # the configuration dialog benchmark instead
# Exits 0 when the target is met: no growth but in private bytes, and that within 1 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs
mkdir -p "$logs"

source "$root/scripts/wine-env.sh"
build_targets soak soak Kestrune || exit 1

# A docklet folder of its own: the DLL and the shipped image sets. With only one set
# shipped, a copy of it stands in for a second, so that the dialogs' OK switches sets
# and the release and reload of the pictures run too.
folder=$root/build/soak/Kestrune
rm -rf "$root/build/soak"
mkdir -p "$folder"
cp "$root/build/windows/bin/Kestrune.dll" "$folder/"
# The program runs from a copy, so a rebuild during a long run leaves it alone.
cp "$root/build/windows/bin/soak.exe" "$root/build/soak/"
sets=0
for set in "$root"/imagesets/*/; do
  [ -f "$set/0.png" ] || continue
  name=$(basename "$set")
  mkdir -p "$folder/$name"
  cp "$set"/*.png "$folder/$name/"
  sets=$((sets + 1))
done
if [ $sets -eq 1 ]; then
  cp -r "$folder/$name" "$folder/$name-copy"
fi

export KESTRUNE_FORCE_XVFB=${KESTRUNE_FORCE_XVFB:-1}
wine_start
trap wine_stop EXIT
status=0
wine "$root/build/soak/soak.exe" --folder "$(winepath -w "$folder")" "$@" </dev/null || status=$?
exit $status
