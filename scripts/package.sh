#!/usr/bin/env bash
# The installable docklet folder: dist/Kestrune/ with Kestrune.dll and the image sets,
# and dist/Kestrune.zip of it.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist/Kestrune dist/Kestrune.zip
mkdir -p dist/Kestrune
cp build/windows/bin/Kestrune.dll dist/Kestrune/
for set in imagesets/*/; do
  name=$(basename "$set")
  [ -f "$set/0.png" ] || continue
  mkdir -p "dist/Kestrune/$name"
  cp "$set"/*.png "dist/Kestrune/$name/"
done
(cd dist && zip -qr Kestrune.zip Kestrune)
echo "== packaged dist/Kestrune ($(ls dist/Kestrune | tr '\n' ' ')) and dist/Kestrune.zip"
