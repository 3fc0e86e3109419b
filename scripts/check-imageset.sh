#!/usr/bin/env bash
# Checks an image-set folder as the docklet will use it, and with --preview draws an
# item's face from it (tools/imagecheck under Wine). The folder and the preview file are
# ordinary Linux paths; the preview's folder must exist.
#
#   bash scripts/check-imageset.sh FOLDER [--preview FILE.png] [face options...]
#   bash scripts/check-imageset.sh imagesets/icons
#   bash scripts/check-imageset.sh imagesets/icons --preview /tmp/face.png --days 12
#   bash scripts/check-imageset.sh --program-help    # the check's own options
#
# The face options (--days, --leading-zeros, --color, --size, ...) are the check's own,
# handed on as they are and judged by its own list (tools/imagecheck/options.def) before
# anything is built or run.
# Exit status: 0 when the set has no fault, 1 when it has, 2 for a bad command line or a
# folder that is not there, 3 when the check could not be built.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT

program_help=0 folder=''
case ${1:-} in
  --program-help) [ $# -eq 1 ] || refuse "--program-help takes nothing after it"; program_help=1 ;;
  '') refuse "the set's FOLDER is needed" ;;
  -*) refuse "$1 is not an option here: the set's FOLDER comes first" ;;
  *) input_folder "the set" "$1"; folder=$1; shift ;;
esac
[ $program_help -eq 1 ] || check_options imagecheck "$@"

source "$root/scripts/wine-env.sh"
build_targets check-imageset imagecheck || exit 3
exe=$root/build/windows/bin/imagecheck.exe
wine_start
trap wine_stop EXIT
[ $program_help -eq 0 ] || show_program_help "$exe"

# The Linux paths as the check sees them; the rest as given.
wine_arguments imagecheck "$@"
windows_path_of "$folder"
status=0
run_program "$exe" "$WINDOWS_PATH" ${WINE_ARGUMENTS[@]+"${WINE_ARGUMENTS[@]}"} || status=$?
exit $status
