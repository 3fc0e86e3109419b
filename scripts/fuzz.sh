#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the given seconds
# (default 60), starting from its committed seeds. New inputs go to build/fuzz/corpus,
# crashes to build/fuzz/findings; the committed seeds are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
for src in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  work=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  mkdir -p "$work" "$findings" "tests/fuzz/corpus/$name"
  echo "== $name for ${seconds}s"
  build/fuzz/"$name" "$work" "tests/fuzz/corpus/$name" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/" || status=$?
done
exit $status
