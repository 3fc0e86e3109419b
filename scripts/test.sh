#!/usr/bin/env bash
# Everything from a fresh clone to green: packages, both builds, the native tests with
# sanitizers and the Windows tests under Wine. Progress only; logs under build/logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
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

step "packages"
bash scripts/setup.sh

step "native build (g++, ASan, UBSan)"
quiet "$logs/native-configure.log" cmake --preset native
quiet "$logs/native-build.log" cmake --build --preset native
step "native tests"
status=0
ctest --preset native --output-on-failure >"$logs/native-test.log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test' "$logs/native-test.log" || true
if [ $status -ne 0 ]; then
  echo "FAILED: native tests (log: $logs/native-test.log)"
  grep -E '\[  FAILED  \]|Failure|ERROR|runtime error' "$logs/native-test.log" | head -n 60 || true
  exit 1
fi

step "windows build (mingw-w64 i686)"
quiet "$logs/windows-configure.log" cmake --preset windows
quiet "$logs/windows-build.log" cmake --build --preset windows
bash scripts/check-dll.sh build/windows/bin/Kestrune.dll

step "windows tests (Wine)"
source scripts/wine-env.sh
export KESTRUNE_FORCE_XVFB=1
trap wine_stop EXIT
wine_start
status=0
ctest --preset windows --output-on-failure >"$logs/windows-test.log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test' "$logs/windows-test.log" || true
if [ $status -ne 0 ]; then
  echo "FAILED: windows tests (log: $logs/windows-test.log)"
  grep -E '\[  FAILED  \]|Failure|error' "$logs/windows-test.log" | head -n 60 || true
  exit 1
fi
step "all tests passed"
