#!/usr/bin/env bash
# Runs one Windows program under the build tree's Wine prefix, in a UTF-8 locale; ctest's
# emulator for the Windows tests.
#
#   bash scripts/wine-run.sh PROGRAM.exe [arguments...]
set -u
case ${1:-} in
  --help|-h) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
  '') echo "wine-run: a program to run is needed (see: bash scripts/wine-run.sh --help)" >&2; exit 2 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
# wine given a path that does not exist can hang instead of failing.
if [ ! -f "$1" ]; then
  echo "wine-run: no such program: $1" >&2
  exit 127
fi
exec wine "$@"
