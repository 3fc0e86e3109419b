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

# failures <preset> <log>: what failed, from ctest's output of the failed programs: each
# failed test with its file:line and gtest's expected and actual values, and the command
# that runs just it again; for a program that failed without a gtest verdict (a
# sanitizer's report, a crash, a time-out), its error lines.
failures() {
  local preset=$1 first=''
  [ "$preset" != windows ] || first="source scripts/wine-env.sh && wine_start && "
  sed 's/\r$//' "$2" | ROOT="$root/" FIRST=$first PRESET=$preset awk '
    BEGIN { root = ENVIRON["ROOT"]; first = ENVIRON["FIRST"]; again = "ctest --preset " ENVIRON["PRESET"]; q = "\047" }
    function finish() {
      if (program == "") return
      if (!told) {
        print "  " program ": failed without a test verdict" (running != "" ? " (in " running ")" : "") ":"
        for (i = 1; i <= nerr && i <= 20; i++) print "    " err[i]
        print "  again: " first (running != "" ? "GTEST_FILTER=" q running q " " : "") again " -R \"^" program "$\" --output-on-failure"
      }
      program = ""
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      finish()
      if ($0 ~ /\*\*\*/) { program = $4; told = 0; nerr = 0; running = ""; inside = 0 }
      next
    }
    /^ *Start +[0-9]+: / || /tests passed|Total Test time/ { finish(); next }
    program == "" { next }
    { while ((i = index($0, root)) > 0) $0 = substr($0, 1, i - 1) substr($0, i + length(root)) }
    /^\[ RUN      \] / { running = $4; inside = 1; n = 0; next }
    /^\[       OK \] / { inside = 0; running = ""; next }
    /^\[  FAILED  \] .* \(/ && inside {
      print "  " program ": " running
      for (i = 1; i <= n && i <= 40; i++) print "    " buf[i]
      if (n > 40) print "    (" n - 40 " lines more in the log)"
      print "  again: " first "GTEST_FILTER=" q running q " " again " -R \"^" program "$\" --output-on-failure"
      told = 1; inside = 0; running = ""; next
    }
    inside { buf[++n] = $0 }
    # The error lines, and the frames of a sanitizer report that are in the tree.
    /runtime error|ERROR|[Ee]rror:|SUMMARY|[Tt]imeout/ ||
      / #[0-9]+ 0x/ && !/ \/usr\// && / [a-z_]+\/[^ ]+:[0-9]+/ { if (nerr < 20) err[++nerr] = $0 }
    END { finish() }'
}

run_tests() {  # run_tests <preset>: ctest, a line per test program, the failures if any
  local log=$logs/$1-test.log status=0
  ctest --preset "$1" --output-on-failure >"$log" 2>&1 || status=$?
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test' "$log" || true
  if [ $status -ne 0 ]; then
    echo "FAILED: $1 tests (log: $log)"
    failures "$1" "$log"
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
