#!/usr/bin/env bash
# A simulated day of the real Kestrune.dll in our dock's host code under Wine
# (tools/soak): three items updated 86,400 times each as fast as the updates complete,
# with menu choices and configuration dialogs along the way, and memory, kernel handles,
# GDI and GDI+ objects reported at the start and the end.
#
#   bash scripts/soak.sh                    # the whole day (about half an hour under Wine)
#   bash scripts/soak.sh --updates 2000     # a short run
#   bash scripts/soak.sh --platform-query --updates 3600 --tick-every 1000
#                                           # an hour of ticks, the platform answering
#                                           # the items' performance-data query
#   bash scripts/soak.sh --dialogs 1000     # the configuration dialog benchmark instead
#   bash scripts/soak.sh --program-help     # the soak's own options
#
# Every argument is an option of the soak program, handed on as it is, and judged by its
# own list (tools/soak/options.def) before anything is built or run. Exits 0 when the
# target is met: no growth but in the heap in use (within 130 KB) and private bytes
# (within 1 MB), and kernel handles with no trend over the run (a handle made once
# passes); 2 for a bad command line.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT
program_help=0
if [ "${1:-}" = --program-help ]; then
  [ $# -eq 1 ] || refuse "--program-help takes nothing after it"
  program_help=1
else
  check_options soak "$@"
fi

source "$root/scripts/wine-env.sh"
build_targets soak soak Kestrune
export KESTRUNE_FORCE_XVFB=${KESTRUNE_FORCE_XVFB:-1}
wine_start
trap wine_stop EXIT
[ $program_help -eq 0 ] || show_program_help "$root/build/windows/bin/soak.exe"
# The line the soak runs with is the line it judges, before its folder is made.
folder=$root/build/soak/Kestrune
wine_arguments soak "$@"
line=(--folder "$(wine_path "$folder")" ${WINE_ARGUMENTS[@]+"${WINE_ARGUMENTS[@]}"})
check_program_options "$root/build/windows/bin/soak.exe" "${line[@]}"

# A docklet folder of its own: the DLL and the shipped image sets. With only one set
# shipped, a copy of it stands in for a second, so that the dialogs' OK switches sets
# and the release and reload of the pictures run too.
rm -rf "$root/build/soak"
assemble_docklet "$folder"
sets=("$folder"/*/)
if [ ${#sets[@]} -eq 1 ]; then
  cp -r "${sets[0]%/}" "${sets[0]%/}-copy"
fi
# The program runs from a copy, so a rebuild during a long run leaves it alone.
cp "$root/build/windows/bin/soak.exe" "$root/build/soak/"

status=0
run_program "$root/build/soak/soak.exe" "${line[@]}" || status=$?
exit $status
