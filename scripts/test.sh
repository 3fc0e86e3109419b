#!/usr/bin/env bash
# Everything from a fresh clone to green: packages, both builds, the native tests with
# sanitizers, the Windows tests under Wine and the tests of the commands. Progress only;
# logs under build/logs. Works in any locale, or none (the Wine scripts choose C.UTF-8).
#
#   bash scripts/test.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (test takes none)"
root=$KESTRUNE_ROOT
cd "$root"
logs=$root/build/logs
mkdir -p "$logs"

step() { printf '== %s\n' "$*"; }
quiet() {  # quiet <log> <command...>: the command's output goes to the log, shown on failure
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "FAILED: $* (log: $log)"
    tail -n 60 "$log"
    return 1
  fi
}

run_tests() {  # run_tests <preset>: ctest, a line per test program, the failures if any
  local log=$logs/$1-test.log status=0
  ctest --preset "$1" --output-on-failure >"$log" 2>&1 || status=$?
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test' "$log" || true
  if [ $status -ne 0 ]; then
    echo "FAILED: $1 tests (log: $log)"
    grep -E '\[  FAILED  \]|Failure|ERROR|runtime error|error' "$log" | head -n 60 || true
    exit 1
  fi
}

step "packages"
bash scripts/setup.sh

step "who includes whom (the table of floors)"
bash scripts/check-layers.sh
step "layout of the DLL's C++ (.clang-format)"
bash scripts/check-format.sh

step "native build (g++, ASan, UBSan)"
quiet "$logs/native-configure.log" cmake --preset native
quiet "$logs/native-build.log" cmake --build --preset native
step "native tests"
run_tests native

step "windows build (mingw-w64 i686)"
quiet "$logs/windows-configure.log" cmake --preset windows
quiet "$logs/windows-build.log" cmake --build --preset windows
bash scripts/check-dll.sh build/windows/bin/Kestrune.dll
step "reproducible build (DLL and zip built twice, in two folders)"
bash scripts/check-reproducible.sh

step "windows tests (Wine)"
source scripts/wine-env.sh
export KESTRUNE_FORCE_XVFB=1
trap wine_stop EXIT
wine_start
run_tests windows
# After the Wine tests: the image-set check it runs starts and ends a Wine session of its own.
step "screenshot picture check (blank captures fail)"
quiet "$logs/check-picture-test.log" /usr/bin/python3 tests/scripts/check_picture_test.py
step "image set from a font (make-imageset)"
quiet "$logs/make-imageset-test.log" bash tests/scripts/make_imageset_test.sh
step "the commands' command lines (bad ones refused, --help their own)"
quiet "$logs/options-test.log" bash tests/scripts/options_test.sh
step "Wine in a shell without a locale (env -i)"
quiet "$logs/locale-test.log" bash tests/scripts/locale_test.sh
step "all tests passed"
