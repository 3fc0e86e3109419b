#!/usr/bin/env bash
# Sets up, builds, puts the installable docklet folder together (dist/Kestrune) and runs
# it in our dock under Wine (Xvfb when there is no display), printing the live label each
# second and writing the face to dist/face.png. The items keep their settings between runs
# in dist/dock.ini (one group per item: Kestrune1, Kestrune2, ...), outside the docklet
# folder that each run makes anew; delete it for a new item's settings, or name another
# file with --ini.
#
#   bash scripts/run.sh [SECONDS] [dock options...]
#   bash scripts/run.sh 20 --open about
#   bash scripts/run.sh --instances 3
#   bash scripts/run.sh --program-help   # the options of our dock
#
# SECONDS, when given, comes first (or as --seconds N anywhere): how long the dock runs
# (default 10; 0 runs until its window is closed). Every other argument is an option of
# our dock (tools/dock), such as --instances 3 or --open configure|about|menu, judged by
# the dock's own list (tools/dock/options.def) before anything is installed, built or
# run; paths (--png, --ini, --shot, --folder) are Linux paths, whose folders must exist.
# Any path will do for the pictures; the folder and the INI file are the docklet's, which
# takes them as 8-bit text, so a path the ANSI code page under Wine cannot hold (Cyrillic
# under the Western one) is refused. Exit status: the dock's (1 when it wrote no face);
# 2 for a command line it cannot follow.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT
cd "$root"

# The seconds are this command's own (first, or as --seconds N anywhere); every other
# argument is the dock's.
seconds=10
if [ $# -gt 0 ] && [[ $1 =~ ^[-+]?[0-9.]+$ ]]; then
  whole_number "the seconds" "$1" 0
  seconds=$((10#$1))
  shift
fi
program_help=0 dock_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) needs_value "$1" $#; whole_number --seconds "$2" 0; seconds=$((10#$2)); shift 2 ;;
    --program-help) [ $# -eq 1 ] || refuse "--program-help takes nothing after it"
                    program_help=1; shift ;;
    *) dock_args+=("$1"); shift ;;
  esac
done
set -- ${dock_args[@]+"${dock_args[@]}"}
[ $program_help -eq 1 ] || check_options dock --seconds "$seconds" "$@"

bash scripts/setup.sh
source scripts/wine-env.sh
echo "== build"
build_targets run Kestrune dock
dock=$root/build/windows/bin/dock.exe
trap wine_stop EXIT
wine_start
[ $program_help -eq 0 ] || show_program_help "$dock"
# The line the dock runs with is the line it judges, before the package is made.
wine_arguments dock "$@"
# The settings outlive dist/Kestrune, which package.sh makes anew.
ini=()
[[ " $* " == *" --ini "* ]] || ini=(--ini "$(wine_path dist/dock.ini)")
line=(--folder "$(wine_path dist/Kestrune)" --seconds "$seconds" --print-labels
      --png "$(wine_path dist/face.png)" ${ini[@]+"${ini[@]}"}
      ${WINE_ARGUMENTS[@]+"${WINE_ARGUMENTS[@]}"})
check_program_options "$dock" "${line[@]}"
bash scripts/package.sh

face=dist/face.png
for ((i = 1; i < $#; i++)); do [ "${!i}" != --png ] || { j=$((i + 1)); face=${!j}; }; done
started=$(mktemp)
trap 'rm -f "$started"; wine_stop' EXIT
echo "== running Kestrune in the dock for ${seconds}s (display $DISPLAY)"
run_program "$dock" "${line[@]}"
# Said only of a face this run wrote.
[ -f "$face" ] && [ "$face" -nt "$started" ] || { echo "run: no face written to $face" >&2; exit 1; }
echo "== face written to $face"
