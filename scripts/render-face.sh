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
# the face command's, handed on as they are and judged by its own list
# (tools/face/options.def) before anything is built or run. A set folder without any of
# the digit pictures 0.png to 9.png is refused; one that lacks some of them is drawn, with
# a one-line warning naming them. Exit status: 0 when the face was written, 2 for a bad
# command line or a missing input, 1 otherwise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT

program_help=0 set='' out=''
if [ "${1:-}" = --program-help ]; then
  [ $# -eq 1 ] || refuse "--program-help takes nothing after it"
  program_help=1
else
  check_options face "$@"
  for ((i = 1; i < $#; i++)); do
    case ${!i} in --set) j=$((i + 1)); set=${!j} ;; --out) j=$((i + 1)); out=${!j} ;; esac
  done
  [ -n "$set" ] || refuse "--set FOLDER is needed"
  [ -n "$out" ] || refuse "--out FILE.png is needed"
  missing=()
  for d in 0 1 2 3 4 5 6 7 8 9; do [ -f "$set/$d.png" ] || missing+=("$d.png"); done
  [ ${#missing[@]} -lt 10 ] || refuse "--set $set has none of the digit pictures 0.png to 9.png"
  [ ${#missing[@]} -eq 0 ] ||
    echo "render-face: warning: --set $set has no ${missing[*]}; those digits are left out" >&2
fi

source "$root/scripts/wine-env.sh"
build_targets render-face face
exe=$root/build/windows/bin/face.exe
wine_start
trap wine_stop EXIT
[ $program_help -eq 0 ] || show_program_help "$exe"
wine_arguments face "$@"
status=0
run_program "$exe" "${WINE_ARGUMENTS[@]}" || status=$?
exit $status
