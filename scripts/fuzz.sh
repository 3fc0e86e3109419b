#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the given seconds
# (default 60), starting from its committed seeds. New inputs go to build/fuzz/corpus,
# crashes to build/fuzz/findings, each run's output to build/fuzz/logs; the committed
# seeds are only read. A target's dictionary (tests/fuzz/NAME.dict) is used when there is
# one. Ends with a line per target: its runs, its time and what it found.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# TARGET is a file name under tests/fuzz without _fuzz.cpp (options, latin1, ...); all
# of them when none is given. Exit status 1 when a target found something.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
cd "$KESTRUNE_ROOT"
seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  whole_number "the seconds" "$1" 1
  seconds=$((10#$1))
  shift
fi
known=()
for src in tests/fuzz/*_fuzz.cpp; do known+=("$(basename "$src" _fuzz.cpp)"); done
targets=()
for t in "$@"; do
  t=${t%_fuzz}
  [ -f "tests/fuzz/${t}_fuzz.cpp" ] || refuse "$t is not a fuzz target (there are: ${known[*]})"
  targets+=("$t")
done
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
summary=()
for t in "${targets[@]}"; do
  name=${t}_fuzz
  work=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  log=build/fuzz/logs/$name.log
  mkdir -p "$work" "$findings" build/fuzz/logs
  echo "== $name for ${seconds}s"
  args=("$work")
  [ -d "tests/fuzz/corpus/$name" ] && args+=("tests/fuzz/corpus/$name")
  [ -f "tests/fuzz/$name.dict" ] && args+=("-dict=tests/fuzz/$name.dict")
  before=$(find "$findings" -type f | wc -l)
  run=0 start=$SECONDS
  build/fuzz/"$name" "${args[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" 2>&1 | tee "$log" || run=$?
  [ "$run" -eq 0 ] || status=1
  found=$(($(find "$findings" -type f | wc -l) - before))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  line="$name: ${runs:-?} runs in $((SECONDS - start))s, $found new finding(s)"
  [ "$found" -eq 0 ] || line+=" in $findings"
  ! grep -q '^known fault, tolerated' "$log" || line+=" (and a known fault, tolerated: see $log)"
  summary+=("$line")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
