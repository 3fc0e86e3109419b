#!/usr/bin/env bash
# The DLL's folders stand on one another: no folder includes a folder that includes it
# back, however long the way round. Reads the #include "folder/..." lines of the DLL's
# own sources, prints each folder's floor (1 = includes no other folder) and fails on a
# circle.
#
#   bash scripts/check-layers.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (check-layers takes none)"
cd "$KESTRUNE_ROOT"
shopt -s nullglob
folders=(core uptime render update ui dll resources)

# One "from to" line per folder that includes another.
edges=$(for from in "${folders[@]}"; do
  sources=("$from"/*.h "$from"/*.cpp)
  { grep -ho '^#include "[a-z_]*/' "${sources[@]}" || true; } |
    sed 's|#include "||; s|/$||' | sort -u |
    while read -r to; do if [ "$to" != "$from" ]; then echo "$from $to"; fi; done
done | sort -u)

# Floors by peeling: a folder whose includes all stand on lower floors takes the next.
declare -A floor
left=("${folders[@]}")
level=1
while [ ${#left[@]} -gt 0 ]; do
  placed=()
  for f in "${left[@]}"; do
    ok=1
    while read -r from to; do
      [ "$from" = "$f" ] && [ -z "${floor[$to]:-}" ] && ok=0
    done <<<"$edges"
    [ $ok = 1 ] && placed+=("$f")
  done
  if [ ${#placed[@]} -eq 0 ]; then
    # What is left stands on a circle or is one; the folders no other of them includes
    # only stand on it, so they are peeled off from the top until the circle is bare.
    while :; do
      kept=()
      for f in "${left[@]}"; do
        while read -r from to; do
          if [ "$to" = "$f" ] && [[ " ${left[*]} " == *" $from "* ]]; then kept+=("$f"); break; fi
        done <<<"$edges"
      done
      [ ${#kept[@]} -eq ${#left[@]} ] && break
      left=("${kept[@]}")
    done
    echo "check-layers: these folders include each other round a circle: ${left[*]}"
    while read -r from to; do
      if [[ " ${left[*]} " == *" $from "* && " ${left[*]} " == *" $to "* ]]; then
        echo "  $from includes $to"
      fi
    done <<<"$edges"
    exit 1
  fi
  for f in "${placed[@]}"; do floor[$f]=$level; done
  echo "check-layers: floor $level: ${placed[*]}"
  remaining=()
  for f in "${left[@]}"; do [ -z "${floor[$f]:-}" ] && remaining+=("$f"); done
  left=("${remaining[@]+"${remaining[@]}"}")
  level=$((level + 1))
done
