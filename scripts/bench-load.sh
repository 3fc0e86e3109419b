#!/usr/bin/env bash
# The load benchmark: Kestrune.dll loaded and freed many times in one process under Wine,
# bare and with a whole item life in between, and what stays behind per 1,000 cycles
# (TLS slots, kernel handles, heap bytes; target 0, 0, 0); then the time of one load and
# unload against that of an empty DLL built with the same toolchain and flags.
#   bash scripts/bench-load.sh [--cycles N] [--lives N]
set -euo pipefail
usage() {
  cat <<'EOF'
usage: bash scripts/bench-load.sh [--cycles N] [--lives N]
  --cycles N   bare load/unload cycles of Kestrune.dll and of the empty DLL, and timed
               pairs of loads (default 1000)
  --lives N    load/unload cycles with an item's life in between: OnCreate, three ticks,
               a menu choice, the configuration dialog closed by OK, OnDestroy (default 100)
  --help       this text
Prints TLS slots, kernel handles and heap bytes left per 1,000 cycles, and the median time
of one load+unload of each DLL.
EOF
}
cycles=1000
lives=100
number() {  # number <option> <value>: the value when it is a whole number, else exit 2
  if [[ ! $2 =~ ^[0-9]+$ ]] || [ ${#2} -gt 7 ]; then
    echo "bench-load: $1 needs a whole number, not \"$2\"" >&2
    exit 2
  fi
  echo "$((10#$2))"
}
while [ $# -gt 0 ]; do
  case $1 in
    --help | -h) usage; exit 0 ;;
    --cycles | --lives)
      [ $# -ge 2 ] || { echo "bench-load: $1 needs a value" >&2; exit 2; }
      value=$(number "$1" "$2")
      if [ "$1" = --cycles ]; then cycles=$value; else lives=$value; fi
      shift 2 ;;
    *) echo "bench-load: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ "$cycles" -ge 1 ] || { echo "bench-load: --cycles needs at least 1" >&2; exit 2; }

cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh >/dev/null
source scripts/wine-env.sh
build_targets bench-load loadbench loadbench_empty Kestrune || exit 1

# A docklet folder of its own, with the DLL and the icons set: nothing else in the
# process holds this copy, so each FreeLibrary really unloads it.
folder=$root/build/bench-load/Kestrune
rm -rf "$root/build/bench-load"
mkdir -p "$folder/icons"
cp build/windows/bin/Kestrune.dll "$folder/"
cp build/windows/bin/loadbench_empty.dll "$root/build/bench-load/Empty.dll"
cp imagesets/icons/*.png "$folder/icons/"

export KESTRUNE_FORCE_XVFB=${KESTRUNE_FORCE_XVFB:-1}
trap wine_stop EXIT
wine_start
wine "$root/build/windows/bin/loadbench.exe" --folder "$(winepath -w "$folder")" \
  --empty "$(winepath -w "$root/build/bench-load/Empty.dll")" \
  --cycles "$cycles" --lives "$lives" </dev/null
