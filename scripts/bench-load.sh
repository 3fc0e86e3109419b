#!/usr/bin/env bash
# The load benchmark: Kestrune.dll loaded and freed many times in one process under Wine
# (tools/loadbench), bare and with a whole item life in between, and what stays behind
# per 1,000 cycles (TLS slots, kernel handles, heap bytes; target 0, 0, 0); then the time
# of one load and unload against that of an empty DLL built with the same toolchain and
# flags.
#
#   bash scripts/bench-load.sh                      # 1000 bare cycles, 100 item lives
#   bash scripts/bench-load.sh --cycles 200 --lives 20
#   bash scripts/bench-load.sh --program-help       # the benchmark's own options
#
# Every argument is an option of the benchmark program (--cycles N, --lives N), handed on
# as it is and judged by its own list (tools/loadbench/options.def) before anything is
# installed, built or run. Exit status: the benchmark's; 2 for a command line it cannot follow.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT
cd "$root"
program_help=0
if [ "${1:-}" = --program-help ]; then
  [ $# -eq 1 ] || refuse "--program-help takes nothing after it"
  program_help=1
else
  check_options loadbench "$@"
fi

bash scripts/setup.sh >/dev/null
source scripts/wine-env.sh
build_targets bench-load loadbench loadbench_empty Kestrune
exe=$root/build/windows/bin/loadbench.exe
export KESTRUNE_FORCE_XVFB=${KESTRUNE_FORCE_XVFB:-1}
trap wine_stop EXIT
wine_start
[ $program_help -eq 0 ] || show_program_help "$exe"

# A docklet folder of its own, and the empty DLL beside it: nothing else in the process
# holds these copies, so each FreeLibrary really unloads them. The line the benchmark
# runs with is the line it judges, before they are made.
folder=$root/build/bench-load/Kestrune empty=$root/build/bench-load/Empty.dll
wine_arguments loadbench "$@"
line=(--folder "$(wine_path "$folder")" --empty "$(wine_path "$empty")"
      ${WINE_ARGUMENTS[@]+"${WINE_ARGUMENTS[@]}"})
check_program_options "$exe" "${line[@]}"
rm -rf "$root/build/bench-load"
assemble_docklet "$folder"
cp build/windows/bin/loadbench_empty.dll "$empty"

run_program "$exe" "${line[@]}"
