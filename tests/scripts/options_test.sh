#!/usr/bin/env bash
# The command lines of every command in scripts/: --help prints the command's own usage
# and exits 0; a bad command line or a missing input is refused with exit 2 and one line
# that names it, under the name of the command the user ran. A case marked "before" must
# be refused before anything is installed, built or run: it runs with stand-ins for the
# build and Wine tools first on PATH, and fails when any of them is called. The cases
# marked "program" need what only a built program or a real tool can tell (a font that is
# not installed, a DLL without an export table); they must leave nothing made (no package,
# no set, no face), and the first line of their refusal must name the cause (the rest, if
# any, is the program's). Then every Python program's --help and unknown options, and
# the release in a clone another user owns.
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
echo "not a DLL" >"$scratch/text.dll"
printf 'MZ, and nothing of a PE file after it' >"$scratch/mz.dll"
mkdir -p "$scratch/no-digits"
cp imagesets/icons/background.png "$scratch/no-digits/"
# A PE DLL without an export table, from the toolchain the build uses.
printf 'int f(void) { return 0; }\n' >"$scratch/noexports.c"
i686-w64-mingw32-gcc -nostdlib -Wl,--dll -Wl,-e,0 -o "$scratch/noexports.dll" "$scratch/noexports.c" ||
  fail "could not build the DLL without an export table"

run_case() {  # run_case <when> <status> <words> <command line>
  local when=$1 expected=$2 words=$3 line=$4 status=0 out=$scratch/out path=$PATH name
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
    # Under the name of the command the user ran, never one of our programs'.
    name=${line%% *}
    head -n 1 "$out.err" | grep -q "^${name%.sh}: \|^$name: " ||
      fail "$line: the refusal is not under the command's name: $(head -n 1 "$out.err")"
    if grep -q '== packaged' "$out"; then fail "$line: packaged before it refused"; fi
  elif [ "$expected" != 0 ]; then
    # A fault found: said in a line of its own.
    grep -qF -- "$words" "$out" "$out.err" ||
      fail "$line: no line says \"$words\": $(head -n 3 "$out" "$out.err")"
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
before|2|--cyclez|bench-load.sh --cyclez 5
before|2|--cycles|bench-load.sh --cycles abc
before|2|--cycles|bench-load.sh --cycles 0
before|2|--lives|bench-load.sh --cycles 5 --lives
before|2|the number of updates|bench.sh -5
before|2|--folder|bench.sh 10 --folder x
before|2|--verbose|check-dll.sh --verbose
before|2|$scratch/none.dll|check-dll.sh $scratch/none.dll
before|2|not a PE file|check-dll.sh $scratch/text.dll
program|2|not a PE file|check-dll.sh $scratch/mz.dll
program|1|no export table|check-dll.sh $scratch/noexports.dll
before|2|FOLDER|check-imageset.sh
before|2|--previw|check-imageset.sh --previw x.png
before|2|$scratch/none|check-imageset.sh $scratch/none
before|2|--preview|check-imageset.sh imagesets/icons --preview
before|2|$scratch/none|check-imageset.sh imagesets/icons --preview $scratch/none/face.png
before|2|--previw|check-imageset.sh imagesets/icons --previw $scratch/face.png
before|2|--days|check-imageset.sh imagesets/icons --days many
before|2|extra|check-format.sh extra
before|2|extra|check-layers.sh extra
before|2|--kep|check-reproducible.sh --kep
before|2|1.5|fuzz.sh 1.5
before|2|20|fuzz.sh 10 20
before|2|--out|make-imageset.sh --font $font
before|2|--hepl|make-imageset.sh --hepl
before|2|--hepl|make-imageset.sh --font $font --out $scratch/set --hepl
before|2|is a file|make-imageset.sh --font $font --out $scratch/a-file
before|2|$scratch/none|make-imageset.sh --font $font --out $scratch/none/set
before|2|--out NODIR/set: the folder NODIR does not exist|make-imageset.sh --font $font --out NODIR/set
before|2|$scratch/none|make-imageset.sh --font $font --out $scratch/set --preview $scratch/none/p.png
before|2|--fit|make-imageset.sh --font $font --out $scratch/set --fit shrnk
before|2|--digit-height|make-imageset.sh --font $font --out $scratch/set --digit-height 20x
before|2|--font|make-imageset.sh --font $scratch/none.ttf --out $scratch/set
before|2|--backgrond|make-imageset.sh --font $font --out $scratch/set --backgrond paper
before|2|--no-glos|make-imageset.sh --font $font --out $scratch/set --no-glos
before|2|--days|make-imageset.sh --font $font --out $scratch/set --days many
before|2|extra|package.sh extra
before|2|v9.9|release.sh --tag v9.9
before|2|--tag|release.sh --tag
before|2|--tga|release.sh --tga v1
before|2|--set|render-face.sh --out $scratch/face.png
before|2|--out|render-face.sh --set imagesets/icons
before|2|$scratch/none|render-face.sh --set $scratch/none --out $scratch/face.png
before|2|$scratch/none|render-face.sh --set imagesets/icons --out $scratch/none/face.png
before|2|--out|render-face.sh --set imagesets/icons --out
before|2|none of the digit pictures|render-face.sh --set $scratch/no-digits --out $scratch/face.png
before|2|--dayz|render-face.sh --set imagesets/icons --out $scratch/face.png --dayz 3
before|2|--dyas is not an option|render-face.sh --set imagesets/icons --out $scratch/face.png --dyas 3
before|2|--hours|render-face.sh --set imagesets/icons --out $scratch/face.png --hours 24
before|2|--color|render-face.sh --set imagesets/icons --out $scratch/face.png --color navy
program|2|NoSuchFace|render-face.sh --set imagesets/icons --out $scratch/face.png --font NoSuchFace
before|2|1.5|run.sh 1.5
before|2|-3|run.sh -3
before|2|--program-help|run.sh --program-help extra
before|2|--bogus|run.sh --bogus
before|2|--bogus|run.sh 5 --bogus
before|2|--instance is not an option|run.sh --instance 3
before|2|--instances|run.sh 5 --instances 99
before|2|--seconds 1|run.sh 1 --open menu
before|2|--open|run.sh 5 --open menus
before|2|NODIR/x.png: the folder NODIR does not exist|run.sh 3 --png NODIR/x.png
before|2|NODIR/x.ini: the folder NODIR does not exist|run.sh 3 --ini NODIR/x.ini
before|2|--shot NODIR/s.png|run.sh 3 --shot NODIR/s.png
before|2|--folder /nope is not a folder|run.sh 3 --folder /nope
before|2|extra|screenshot.sh extra
before|2|extra|setup.sh extra
before|2|--updatez|soak.sh --updatez 5
before|2|--updates|soak.sh --updates
before|2|--tick-every|soak.sh --tick-every 60001
before|2|--menu-entries|soak.sh --menu-entries 1,99
before|2|extra|test.sh extra
before|2|program|wine-run.sh
before|2|extra|lib.sh extra
before|2|extra|wine-env.sh extra
CASES

# Nothing made by the refusals above.
for made in "$scratch/set" "$scratch/none" "$scratch/face.png" "$root/NODIR" \
            "${made_by_benchmarks[@]}"; do
  [ ! -e "$made" ] || fail "$made was made by a refused command line"
done

# Every Python program in the tree: --help is its own text and status 0, an unknown option
# status 2, and neither writes anything, where it runs or in the tree (the pictures in
# docs/, the image sets, the emblem). Run from an empty folder.
marker=$scratch/marker
touch "$marker"
sleep 1
mkdir -p "$scratch/cwd"
while IFS= read -r program; do
  for arguments in --help --bogus; do
    status=0 expected=2
    [ "$arguments" = --help ] && expected=0
    # shellcheck disable=SC2086
    (cd "$scratch/cwd" && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/$program" $arguments) \
      >"$scratch/py.out" 2>&1 </dev/null || status=$?
    [ $status -eq $expected ] ||
      fail "$program $arguments: status $status, expected $expected: $(head -n 3 "$scratch/py.out")"
    [ -z "$(ls -A "$scratch/cwd")" ] || fail "$program $arguments wrote $(ls -A "$scratch/cwd")"
    rm -rf "${scratch:?}/cwd/"* "$scratch/cwd/".[!.]* 2>/dev/null
  done
done < <(find . -name '*.py' -not -path './build/*' -not -path './dist/*' -not -path './.git/*' | sed 's|^\./||' | sort)
changed=$(find . -newer "$marker" -type f -not -path './build/*' -not -path './dist/*' -not -path './.git/*')
[ -z "$changed" ] || fail "the Python programs' --help or refusals wrote $changed"
# A set drawn where the command line says, and nowhere else; refused where the folder above
# the one named is missing.
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 imagesets/draw_glass.py "$scratch/glass" >/dev/null 2>&1 ||
  fail "draw_glass.py FOLDER failed"
[ -f "$scratch/glass/9.png" ] || fail "draw_glass.py FOLDER drew no set in FOLDER"
status=0
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 imagesets/draw_glass.py "$scratch/none/glass" \
  >"$scratch/py.out" 2>&1 || status=$?
[ $status -eq 2 ] && grep -qF "$scratch/none" "$scratch/py.out" ||
  fail "draw_glass.py NONE/FOLDER: status $status: $(cat "$scratch/py.out")"
[ ! -e "$scratch/none" ] || fail "draw_glass.py made the missing folder above its own"
changed=$(find . -newer "$marker" -type f -not -path './build/*' -not -path './dist/*' -not -path './.git/*')
[ -z "$changed" ] || fail "draw_glass.py FOLDER wrote in the tree too: $changed"

# The release from a clone another user owns, as in a CI container job: git must read it
# (the changelog, which has no section for the version here, is read after that check),
# with a HOME of its own and nothing set up; a folder that is no git clone is refused.
# Nothing is installed or built.
clone=$scratch/clone
mkdir -p "$clone/resources"
cp -r scripts "$clone/"
printf '# Changes\n\n## 0.0.0.1\n\nNone.\n' >"$clone/CHANGELOG.md"
cp resources/kestrune.rc "$clone/resources/"
cp -r "$clone" "$scratch/not-a-clone"
(cd "$clone" && git init -q && git add -A &&
   git -c user.name=t -c user.email=t@t -c commit.gpgsign=false commit -q -m t) ||
  fail "could not make the clone"
mkdir -p "$scratch/home"
while IFS='|' read -r folder expected words; do
  status=0
  rm -f "$scratch/called"
  env -i PATH="$stubs:$PATH" HOME="$scratch/home" GIT_TEST_ASSUME_DIFFERENT_OWNER=1 \
    bash "$folder/scripts/release.sh" >"$scratch/out" 2>&1 </dev/null || status=$?
  [ $status -eq "$expected" ] && grep -qF -- "$words" "$scratch/out" ||
    fail "release.sh in $folder: status $status, expected $expected and \"$words\": $(head -n 3 "$scratch/out")"
  [ ! -s "$scratch/called" ] || fail "release.sh in $folder ran $(tr '\n' ';' <"$scratch/called")"
done <<CASES
$clone|1|CHANGELOG.md has no section
$scratch/not-a-clone|1|is not a git clone git can read
CASES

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
