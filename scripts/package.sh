#!/usr/bin/env bash
# The installable docklet folder: dist/Kestrune/ with Kestrune.dll and the image sets,
# dist/Kestrune.zip of it, and dist/SHA256SUMS for the zip.
#
# The zip holds nothing of the machine or the moment it was made on: its entries come in
# one fixed order, each with the time of the last commit (or SOURCE_DATE_EPOCH when set),
# fixed permissions and no owner fields, so two builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist/Kestrune dist/Kestrune.zip dist/SHA256SUMS
mkdir -p dist/Kestrune
cp build/windows/bin/Kestrune.dll dist/Kestrune/
for set in imagesets/*/; do
  name=$(basename "$set")
  [ -f "$set/0.png" ] || continue
  mkdir -p "dist/Kestrune/$name"
  cp "$set"/*.png "dist/Kestrune/$name/"
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || true)
fi
# Outside a git checkout: a fixed day rather than today.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-946684800}

(
  cd dist
  find Kestrune -type d -exec chmod 755 {} +
  find Kestrune -type f -exec chmod 644 {} +
  # A zip entry holds a local time: in UTC it is the same wherever it is made.
  export TZ=UTC LC_ALL=C
  find Kestrune -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  find Kestrune | sort | zip -q -X -@ Kestrune.zip
  sha256sum Kestrune.zip >SHA256SUMS
)
echo "== packaged dist/Kestrune ($(ls dist/Kestrune | tr '\n' ' ')), dist/Kestrune.zip and dist/SHA256SUMS"
