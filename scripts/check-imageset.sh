#!/usr/bin/env bash
# Checks an image-set folder as the docklet will use it, and with --preview draws an
# item's face from it. Takes the options of tools/imagecheck (run with --help to see
# them); the folder and the preview file are ordinary Linux paths.
#
#   bash scripts/check-imageset.sh imagesets/icons
#   bash scripts/check-imageset.sh imagesets/icons --preview /tmp/face.png --days 12
#
# Exit status: 0 when the set has no fault, 1 when it has, 2 for a bad command line,
# 3 when the command could not be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs
mkdir -p "$logs"

source "$root/scripts/wine-env.sh"
build_targets check-imageset imagecheck || exit 3

winpath() { winepath -w "$(realpath -m "$1")" 2>/dev/null; }

args=()
while [ $# -gt 0 ]; do
  case $1 in
    --preview)
      [ $# -ge 2 ] || { echo "check-imageset: --preview needs a file name" >&2; exit 2; }
      mkdir -p "$(dirname "$2")"
      args+=("$1" "$(winpath "$2")")
      shift 2 ;;
    --title|--font|--uptime|--days|--hours|--minutes|--seconds|--size|--color|--icon-size)
      [ $# -ge 2 ] || { echo "check-imageset: $1 needs a value" >&2; exit 2; }
      args+=("$1" "$2")
      shift 2 ;;
    -*)
      args+=("$1")
      shift ;;
    *)
      # The folder; winepath needs it to exist to be of use, and the command says so.
      [ -d "$1" ] || { echo "check-imageset: $1 is not a folder" >&2; exit 2; }
      args+=("$(winpath "$1")")
      shift ;;
  esac
done

wine_start
trap wine_stop EXIT
status=0
wine "$root/build/windows/bin/imagecheck.exe" "${args[@]}" </dev/null || status=$?
exit $status
