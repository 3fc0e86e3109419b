#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the given seconds
# (default 60), starting from its committed seeds. New inputs go to build/fuzz/corpus,
# crashes to build/fuzz/findings; the committed seeds are only read.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2 is not an option; only the seconds may be given"
seconds=${1:-60}
whole_number "the seconds" "$seconds" 1
seconds=$((10#$seconds))
cd "$KESTRUNE_ROOT"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
for src in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  work=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  mkdir -p "$work" "$findings"
  echo "== $name for ${seconds}s"
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  build/fuzz/"$name" "$work" ${seeds[@]+"${seeds[@]}"} -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/" || status=$?
done
exit $status
