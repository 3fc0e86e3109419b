#!/usr/bin/env bash
# Renders a docklet face to a PNG under Wine, over the image set's background as a dock
# shows it. Takes the options of tools/face (run with --help to see them); the paths
# given to --set and --out are ordinary Linux paths.
#
#   bash scripts/render-face.sh --set imagesets/icons --out /tmp/face.png \
#        --days 1 --hours 2 --minutes 3 --seconds 4
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs
mkdir -p "$logs"

source "$root/scripts/wine-env.sh"
build_targets render-face face || exit 1

wine_start
trap wine_stop EXIT

args=()
while [ $# -gt 0 ]; do
  case $1 in
    --set|--out)
      [ $# -ge 2 ] || { echo "render-face: $1 needs a path" >&2; exit 2; }
      [ "$1" = --out ] && mkdir -p "$(dirname "$2")"
      args+=("$1" "$(winepath -w "$(realpath -m "$2")" 2>/dev/null)")
      shift 2 ;;
    *)
      args+=("$1")
      shift ;;
  esac
done

status=0
wine "$root/build/windows/bin/face.exe" "${args[@]}" </dev/null || status=$?
exit $status
