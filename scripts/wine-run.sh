#!/usr/bin/env bash
# Runs one Windows program under the build tree's Wine prefix (ctest's emulator).
set -u
KESTRUNE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$KESTRUNE_ROOT/build/windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
# wine given a path that does not exist can hang instead of failing.
if [ ! -f "$1" ]; then
  echo "wine-run: no such program: $1" >&2
  exit 127
fi
exec wine "$@"
