#!/usr/bin/env bash
# The DLL must load in a real dock: PE32 for i686, exactly the dock's fourteen entry
# points under plain names, and imports of system DLLs only (no mingw runtime DLL on a
# user's machine). Checks a built DLL; builds nothing.
#
#   bash scripts/check-dll.sh [DLL]     default build/windows/bin/Kestrune.dll
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2: one DLL at a time"
case ${1:-} in -*) refuse "$1 is not an option" ;; esac
dll=${1:-$KESTRUNE_ROOT/build/windows/bin/Kestrune.dll}
[ -f "$dll" ] || refuse "$dll is not a file (build the DLL first: bash scripts/package.sh)"
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$dll")" || { echo "check-dll: not PE32 i386"; fail=1; }
allowed='^(kernel32|user32|gdi32|advapi32|comdlg32|gdiplus|msvcrt)\.dll$'
while read -r name; do
  lower=$(tr 'A-Z' 'a-z' <<<"$name")
  grep -Eq "$allowed" <<<"$lower" || { echo "check-dll: imports non-system DLL $name"; fail=1; }
done < <(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s*\[ *[0-9]+\]' | awk '{print $NF}')
if grep -q '@' <<<"$exports"; then echo "check-dll: decorated export names"; fail=1; fi
# Exactly the dock's fourteen entry points, and nothing else.
expected="AboutDocklet ConfigureDocklet OnAbout OnConfigure OnCreate OnDestroy OnDoubleClick OnExportFiles OnGetInformation OnLeftButtonClick OnLeftButtonHeld OnProcessMessage OnRightButtonClick OnSave"
if [ "$(sort <<<"$exports" | tr '\n' ' ' | sed 's/ $//')" != "$expected" ]; then
  echo "check-dll: exports differ from the dock's fourteen entry points"
  fail=1
fi
echo "check-dll: imports $(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
echo "check-dll: exports $(tr '\n' ' ' <<<"$exports")"
exit $fail
