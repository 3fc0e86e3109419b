#!/usr/bin/env bash
# Pictures for the README and the pages in docs/, taken from the built DLL under Xvfb:
#   docs/about.png      the About dialog
#   docs/configure.png  the configuration dialog, listing the image sets
#   docs/menu.png       the right-click menu
#   docs/dock.png       four items on a dock's strip, for a fixed uptime
# and then the faces drawn by the face command: docs/face-*.png and docs/gallery.png
# (docs/draw_faces.py), docs/imageset-format.png and docs/face-glass.png
# (docs/draw_imageset_format.py), docs/imageset-from-font.png (docs/draw_font_sets.py).
#
#   bash scripts/screenshot.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (screenshot takes none)"
root=$KESTRUNE_ROOT
cd "$root"

source scripts/wine-env.sh
build_targets screenshot kestrune_screenshot Kestrune
tool=$root/build/windows/bin/kestrune_screenshot.exe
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

# Each picture is checked for what it must show (the parts the tool names): a capture
# of a window that had not painted yet fails here rather than landing in docs/.
shoot() {  # shoot <subject> <png under the repository>
  local out=$root/$2 parts=$root/build/logs/screenshot-$1.parts
  rm -f "$out"
  wine "$tool" "$1" "$(wine_path "$out")" "$(wine_path "$docklet")\\" </dev/null >"$parts"
  [ -s "$out" ] || { echo "screenshot: no picture for $1" >&2; return 1; }
  /usr/bin/python3 tools/screenshot/check_picture.py "$out" "$parts" ||
    { echo "screenshot: $2 does not show what it must" >&2; return 1; }
  echo "screenshot: $2"
}

shoot about docs/about.png
shoot configure docs/configure.png
shoot menu docs/menu.png

# Four items side by side on a dock's strip, for a fixed uptime of 12 days 7 hours 8
# minutes 9 seconds fed through the docklet's performance-data query: the defaults
# (title at size 12), a navy one with leading zeros and its title as the label, one of
# the glass set in green, and a red one without its title. Each face and its label come
# from the same update.
bash scripts/package.sh >/dev/null
ini=$root/build/screenshot-dock.ini
printf '[Kestrune1]\r\nFontSize=12\r\n[Kestrune2]\r\nShowLeadingZeros=1\r\nTitle=Server\r\nLabelData=2\r\nFontColor=8388608\r\nFontSize=12\r\n[Kestrune3]\r\nImagesFolder=glass\r\nFontColor=3305502\r\nFontSize=12\r\n[Kestrune4]\r\nFontColor=255\r\nShowTitle=0\r\n' >"$ini"
out=$root/docs/dock.png parts=$root/build/logs/screenshot-dock.parts
rm -f "$out"
wine "$tool" dock "$(wine_path "$out")" "$(wine_path dist/Kestrune)" "$(wine_path "$ini")" 4 \
  </dev/null >"$parts"
[ -s "$out" ] || { echo "screenshot: no picture of the dock" >&2; exit 1; }
/usr/bin/python3 tools/screenshot/check_picture.py "$out" "$parts" ||
  { echo "screenshot: docs/dock.png does not show what it must" >&2; exit 1; }
echo "screenshot: docs/dock.png"

# The faces: each drawing script runs the face command under a Wine session of its own.
wine_stop
trap - EXIT
/usr/bin/python3 docs/draw_faces.py
echo "screenshot: docs/face-default.png docs/face-leading-zeros.png docs/gallery.png"
/usr/bin/python3 docs/draw_imageset_format.py
echo "screenshot: docs/imageset-format.png docs/face-glass.png"
/usr/bin/python3 docs/draw_font_sets.py
echo "screenshot: docs/imageset-from-font.png"
