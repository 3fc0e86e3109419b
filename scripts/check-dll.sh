#!/usr/bin/env bash
# The DLL must load in a real dock: PE32 for i686, exactly the dock's fourteen entry
# points under plain names, and imports of system DLLs only (no mingw runtime DLL on a
# user's machine). Checks a built DLL; builds nothing. Exit status: 0 when the DLL keeps
# every rule, 1 when it breaks one (each reason in one line), 2 for a file it cannot judge
# (missing, or not a PE file).
#
#   bash scripts/check-dll.sh [DLL]     default build/windows/bin/Kestrune.dll
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2: one DLL at a time"
case ${1:-} in -*) refuse "$1 is not an option" ;; esac
dll=${1:-$KESTRUNE_ROOT/build/windows/bin/Kestrune.dll}
[ -f "$dll" ] || refuse "$dll is not a file (build the DLL first: bash scripts/package.sh)"
# A file that is not a PE file cannot be judged (2); a PE file that breaks a rule fails (1).
# Each reason in one line.
[ "$(head -c 2 -- "$dll" | od -An -c | tr -d ' ')" = MZ ] ||
  { echo "check-dll: $dll is not a PE file (no MZ header)" >&2; exit 2; }
format=$(i686-w64-mingw32-objdump -f "$dll" 2>/dev/null | sed -n 's/.*file format //p' || true)
[ -n "$format" ] ||
  { echo "check-dll: $dll is not a PE file (an MZ header, but no format objdump knows)" >&2; exit 2; }
if [ "$format" != pei-i386 ]; then
  echo "check-dll: $dll is not a 32-bit x86 PE file (PE32, i386)${format:+: its format is $format}"
  exit 1
fi
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0
allowed='^(kernel32|user32|gdi32|advapi32|comdlg32|gdiplus|msvcrt)\.dll$'
while read -r name; do
  lower=$(tr 'A-Z' 'a-z' <<<"$name")
  grep -Eq "$allowed" <<<"$lower" || { echo "check-dll: imports non-system DLL $name"; fail=1; }
done < <(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s*\[ *[0-9]+\]' | awk '{print $NF}' || true)
if ! grep -q 'There is an export table' <<<"$dump"; then
  echo "check-dll: no export table: the DLL exports none of the dock's fourteen entry points"
  fail=1
fi
if grep -q '@' <<<"$exports"; then echo "check-dll: decorated export names"; fail=1; fi
# Exactly the dock's fourteen entry points, and nothing else.
expected="AboutDocklet ConfigureDocklet OnAbout OnConfigure OnCreate OnDestroy OnDoubleClick OnExportFiles OnGetInformation OnLeftButtonClick OnLeftButtonHeld OnProcessMessage OnRightButtonClick OnSave"
if grep -q 'There is an export table' <<<"$dump" &&
   [ "$(sort <<<"$exports" | tr '\n' ' ' | sed 's/ $//')" != "$expected" ]; then
  echo "check-dll: exports differ from the dock's fourteen entry points"
  fail=1
fi
echo "check-dll: imports $(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
echo "check-dll: exports $(tr '\n' ' ' <<<"$exports")"
exit $fail
