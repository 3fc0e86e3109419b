#!/usr/bin/env bash
# The command lines of every command in scripts/: --help prints the command's own usage
# and exits 0; a bad command line or a missing input is refused with exit 2 and one line
# that names it. A case marked "before" must be refused before anything is built, set up
# or run: it runs with stand-ins for the build and Wine tools first on PATH, and fails
# when any of them is called. The cases marked "program" hand an option on to one of our
# Windows programs, which refuses it itself (the build must be there); they must leave
# nothing made (no package, no set, no face), and the first line of their refusal must
# name the cause (the rest, if any, is the program's).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 1
scratch=$(mktemp -d /tmp/kestrune-options.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins that note each call: a case refused "before" calls none of them.
stubs=$scratch/stubs
mkdir -p "$stubs"
for tool in cmake ninja wine wineserver winepath wineboot Xvfb apt-get dpkg dpkg-query \
            i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump zip clang; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 97\n' "$tool" "$scratch" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
touch "$scratch/a-file"

run_case() {  # run_case <when> <status> <words> <command line>
  local when=$1 expected=$2 words=$3 line=$4 status=0 out=$scratch/out path=$PATH
  [ "$when" = before ] && path=$stubs:$PATH
  rm -f "$scratch/called"
  # shellcheck disable=SC2086
  PATH=$path timeout 300 bash scripts/$line >"$out" 2>"$out.err" </dev/null || status=$?
  if [ $status -ne "$expected" ]; then
    fail "$line: status $status, expected $expected"; tail -n 5 "$out" "$out.err"; return
  fi
  if [ -s "$scratch/called" ]; then
    fail "$line: worked before it refused: $(tr '\n' ';' <"$scratch/called")"
  fi
  if [ "$expected" = 2 ]; then
    # A program's refusal is its own: its first line must name the cause.
    if [ "$when" = before ]; then
      [ "$(wc -l <"$out.err")" -eq 1 ] || fail "$line: the refusal is not one line: $(cat "$out.err")"
    fi
    head -n 1 "$out.err" | grep -qF -- "$words" ||
      fail "$line: the refusal does not name \"$words\": $(head -n 3 "$out.err")"
    if grep -q '== packaged' "$out"; then fail "$line: packaged before it refused"; fi
  fi
}

# Every command, --help anywhere: its own usage (which names it), status 0, nothing run.
for script in scripts/*.sh; do
  name=$(basename "$script")
  for help in --help -h; do
    status=0
    PATH=$stubs:$PATH bash "$script" $help >"$scratch/help" 2>&1 </dev/null || status=$?
    [ $status -eq 0 ] || fail "$name $help: status $status"
    [ ! -s "$scratch/called" ] || fail "$name $help: ran $(cat "$scratch/called")"
    rm -f "$scratch/called"
    grep -q "scripts/$name\|$name" "$scratch/help" || fail "$name $help: not its own usage"
    ! grep -q '^usage: ' "$scratch/help" || fail "$name $help: a program's usage, not the script's"
  done
done

# The folders the benchmarks put their docklet together in: a command line refused
# below must not get as far as making them.
made_by_benchmarks=("$root/build/bench-load" "$root/build/soak")
rm -rf "${made_by_benchmarks[@]}"

# when | status | words the message must hold | command line (under scripts/)
while IFS='|' read -r when status words line; do
  [ -n "$line" ] || continue
  run_case "$when" "$status" "$words" "$line"
done <<CASES
before|2|the count|bench-dialog.sh abc
before|2|the count|bench-dialog.sh 0
before|2|extra|bench-dialog.sh 10 extra
before|2|--program-help|bench-load.sh --program-help extra
program|2|--cyclez|bench-load.sh --cyclez 5
program|2|--cycles|bench-load.sh --cycles abc
program|2|--cycles|bench-load.sh --cycles 0
program|2|--lives|bench-load.sh --cycles 5 --lives
before|2|the number of updates|bench.sh -5
before|2|--folder|bench.sh 10 --folder x
before|2|--verbose|check-dll.sh --verbose
before|2|$scratch/none.dll|check-dll.sh $scratch/none.dll
before|2|FOLDER|check-imageset.sh
before|2|--previw|check-imageset.sh --previw x.png
before|2|$scratch/none|check-imageset.sh $scratch/none
before|2|--preview|check-imageset.sh imagesets/icons --preview
before|2|$scratch/none|check-imageset.sh imagesets/icons --preview $scratch/none/face.png
program|2|--previw|check-imageset.sh imagesets/icons --previw $scratch/face.png
before|2|extra|check-format.sh extra
before|2|extra|check-layers.sh extra
before|2|--kep|check-reproducible.sh --kep
before|2|1.5|fuzz.sh 1.5
before|2|20|fuzz.sh 10 20
before|2|--out|make-imageset.sh --font $font
before|2|is a file|make-imageset.sh --font $font --out $scratch/a-file
before|2|$scratch/none|make-imageset.sh --font $font --out $scratch/none/set
before|2|$scratch/none|make-imageset.sh --font $font --out $scratch/set --preview $scratch/none/p.png
before|2|--fit|make-imageset.sh --font $font --out $scratch/set --fit shrnk
before|2|--digit-height|make-imageset.sh --font $font --out $scratch/set --digit-height 20x
before|2|--font|make-imageset.sh --font $scratch/none.ttf --out $scratch/set
program|2|--backgrond|make-imageset.sh --font $font --out $scratch/set --backgrond paper
program|2|--no-glos|make-imageset.sh --font $font --out $scratch/set --no-glos
program|2|--days|make-imageset.sh --font $font --out $scratch/set --days many
before|2|extra|package.sh extra
before|2|v9.9|release.sh --tag v9.9
before|2|--tag|release.sh --tag
before|2|--tga|release.sh --tga v1
before|2|--set|render-face.sh --out $scratch/face.png
before|2|--out|render-face.sh --set imagesets/icons
before|2|$scratch/none|render-face.sh --set $scratch/none --out $scratch/face.png
before|2|$scratch/none|render-face.sh --set imagesets/icons --out $scratch/none/face.png
before|2|--out|render-face.sh --set imagesets/icons --out
program|2|--dayz|render-face.sh --set imagesets/icons --out $scratch/face.png --dayz 3
program|2|NoSuchFace|render-face.sh --set imagesets/icons --out $scratch/face.png --font NoSuchFace
before|2|1.5|run.sh 1.5
before|2|-3|run.sh -3
before|2|--program-help|run.sh --program-help extra
program|2|--bogus|run.sh --bogus
program|2|--bogus|run.sh 5 --bogus
program|2|--instances|run.sh 5 --instances 99
program|2|--seconds 1|run.sh 1 --open menu
before|2|extra|screenshot.sh extra
before|2|extra|setup.sh extra
program|2|--updatez|soak.sh --updatez 5
program|2|--updates|soak.sh --updates
before|2|extra|test.sh extra
before|2|program|wine-run.sh
before|2|extra|lib.sh extra
before|2|extra|wine-env.sh extra
CASES

# Nothing made by the refusals above.
for made in "$scratch/set" "$scratch/none" "$scratch/face.png" "${made_by_benchmarks[@]}"; do
  [ ! -e "$made" ] || fail "$made was made by a refused command line"
done

# The seconds first or not at all: the dock runs, for the seconds given.
while IFS='|' read -r line items; do
  status=0
  # shellcheck disable=SC2086
  timeout 120 bash scripts/$line >"$scratch/run" 2>&1 </dev/null || status=$?
  [ $status -eq 0 ] || { fail "$line: status $status"; tail -n 5 "$scratch/run"; continue; }
  grep -q "running Kestrune in the dock for 2s" "$scratch/run" || fail "$line: not run for 2 s"
  for i in $(seq "$items"); do
    [ -s "$root/dist/face$( [ "$i" -gt 1 ] && echo "-$i").png" ] || fail "$line: no face of item $i"
  done
done <<'CASES'
run.sh 2 --instances 2|2
run.sh --instances 3 --seconds 2|3
CASES

if [ $failures -ne 0 ]; then echo "options: $failures failures"; exit 1; fi
echo "options: all cases passed"
