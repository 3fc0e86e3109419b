#!/usr/bin/env bash
# Renders a docklet face to a PNG under Wine (tools/face), over the image set's
# background as a dock shows it. The paths given to --set and --out are ordinary Linux
# paths; the set must exist, and so must the folder --out writes into.
#
#   bash scripts/render-face.sh --set FOLDER --out FILE.png [face options...]
#   bash scripts/render-face.sh --set imagesets/icons --out /tmp/face.png \
#        --days 1 --hours 2 --minutes 3 --seconds 4
#   bash scripts/render-face.sh --program-help    # the face command's own options
#
# The face options (--days, --leading-zeros, --title, --font, --size, --color, ...) are
# the face command's, handed on as they are; it refuses one it does not take before it
# draws. Exit status: 0 when the face was written, 2 for a bad command line or a missing
# input, 1 otherwise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT

program_help=0 set='' out=''
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --program-help) [ $# -eq 1 ] || refuse "--program-help takes nothing after it"; program_help=1; shift ;;
    --set) needs_value "$1" $#; input_folder --set "$2"; set=$2; shift 2 ;;
    --out) needs_value "$1" $#; output_file --out "$2"; out=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ $program_help -eq 0 ]; then
  [ -n "$set" ] || refuse "--set FOLDER is needed"
  [ -n "$out" ] || refuse "--out FILE.png is needed"
fi

source "$root/scripts/wine-env.sh"
build_targets render-face face
exe=$root/build/windows/bin/face.exe
wine_start
trap wine_stop EXIT
[ $program_help -eq 0 ] || show_program_help "$exe"
status=0
wine "$exe" --set "$(wine_path "$set")" --out "$(wine_path "$out")" ${args[@]+"${args[@]}"} </dev/null ||
  status=$?
exit $status
