#!/usr/bin/env bash
# Runs one Windows program under the build tree's Wine prefix, in a UTF-8 locale; ctest's
# emulator for the Windows tests. Inside a Wine session a command started (the test
# command's) it runs there; otherwise (one test rerun by hand with ctest) it makes the
# prefix when it is missing and gives the program an Xvfb display of its own, as the test
# command does, ended with it.
#
#   bash scripts/wine-run.sh PROGRAM.exe [arguments...]
#   ctest --preset windows -R about_test      # one Windows test, by hand
set -u
case ${1:-} in
  --help|-h) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
  '') echo "wine-run: a program to run is needed; see bash scripts/wine-run.sh --help" >&2; exit 2 ;;
  -*) echo "wine-run: $1 is not an option: the program to run comes first; see bash scripts/wine-run.sh --help" >&2
      exit 2 ;;
esac
# wine given a path that does not exist can hang instead of failing.
if [ ! -f "$1" ]; then
  echo "wine-run: no such program: $1; see bash scripts/wine-run.sh --help" >&2
  exit 2
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
if [ -n "${KESTRUNE_WINE_SESSION:-}" ] && [ "${DISPLAY:-}" = "$KESTRUNE_WINE_SESSION" ]; then
  exec wine "$@"
fi
# A session of its own: one prefix made at a time (ctest -j), an Xvfb for this program.
# The wineserver is left to end by itself, since other tests may be using it.
(flock 9 && wine_prefix_init >/dev/null) 9>"${WINEPREFIX%/}.lock" || exit 1
export KESTRUNE_FORCE_XVFB=1
wine_display_start || exit 1
status=0
wine "$@" || status=$?
kill "$KESTRUNE_XVFB_PID" 2>/dev/null
exit $status
