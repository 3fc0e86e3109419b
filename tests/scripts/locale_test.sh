#!/usr/bin/env bash
# The Wine scripts' locale. Wine turns Windows file names into Unix ones in the locale's
# character set, so scripts/wine-env.sh gives Wine C.UTF-8 when the caller's locale is
# not a UTF-8 one and leaves a UTF-8 one alone. Then the two tests that make a folder
# with a "€" in its name run under Wine from a shell with no locale at all (env -i, as a
# container or a minimal root gives it), and must pass, not be skipped.
#
#   bash tests/scripts/locale_test.sh      # takes nothing; the test command runs it after the Windows tests
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
KESTRUNE_COMMAND_PATH=tests/scripts/locale_test.sh
source "$root/scripts/lib.sh"
takes_nothing "$@"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
bare() { env -i PATH=/usr/bin:/bin "$@"; }

# the caller's locale settings | LC_ALL expected after wine-env.sh ("-" for unset)
while IFS='|' read -r settings expected; do
  # shellcheck disable=SC2086
  got=$(bare $settings bash -c 'source "$1/scripts/wine-env.sh"; echo "${LC_ALL--} $(locale charmap 2>/dev/null)"' _ "$root")
  [ "$got" = "$expected UTF-8" ] || fail "with \"$settings\": LC_ALL and charmap \"$got\", expected \"$expected UTF-8\""
done <<'CASES'
|C.UTF-8
LANG=C|C.UTF-8
LC_ALL=POSIX|C.UTF-8
LANG=C.UTF-8|-
LC_CTYPE=C.UTF-8|-
LANG=C.UTF-8 LC_ALL=C|C.UTF-8
LANG=xx_YY.UTF-8|C.UTF-8
CASES

# test program | test
while IFS='|' read -r program test; do
  log=$(mktemp)
  (cd "$root/build/windows" && bare bash -c '
     source "$1/scripts/wine-env.sh"
     export KESTRUNE_FORCE_XVFB=1
     trap wine_stop EXIT
     wine_start
     bash "$1/scripts/wine-run.sh" "bin/$2.exe" --gtest_filter="$3"' _ "$root" "$program" "$test") \
    >"$log" 2>&1
  if ! grep -q "^\[       OK \] $test " "$log" || grep -q '^\[  SKIPPED \]' "$log"; then
    fail "$test, run without a locale, did not pass"
    tail -n 20 "$log"
  fi
  rm -f "$log"
done <<'CASES'
config_dialog_test|ConfigDialog.SetsUnderADockletFolderWithAEuroSignAreListed
settings_test|HostFolderInTheAnsiCodePage.SettingsUnderAEuroFolderAreReadAndSavedInPlace
CASES

if [ $failures -ne 0 ]; then echo "locale: $failures failures"; exit 1; fi
echo "locale: all cases passed"
