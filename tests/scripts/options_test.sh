#!/usr/bin/env bash
# The command lines of every command in scripts/ (and of the tests in tests/scripts/):
# --help prints the command's own usage and exits 0; a bad command line or a missing input
# is refused with exit 2 and one line that names it as typed, under the name of the
# command the user ran. A case marked "before" must
# be refused before anything is installed, built or run: it runs with stand-ins for the
# build and Wine tools first on PATH, and fails when any of them is called. The cases
# marked "program" need what only a built program or a real tool can tell (a font that is
# not installed, a DLL without an export table); they must leave nothing made (no package,
# no set, no face), and the first line of their refusal must name the cause (the rest, if
# any, is the program's). A whole number is read by one rule in the scripts and the
# programs. Paths beyond Latin-1 are taken where any will do, and the file is then there.
# Then every Python program's --help, unknown options and inputs it cannot use, the
# release in a clone another user owns, and run.sh's settings kept between runs.
#
#   bash tests/scripts/options_test.sh      # takes nothing; the test command runs it
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
KESTRUNE_COMMAND_PATH=tests/scripts/options_test.sh
source "$root/scripts/lib.sh"
takes_nothing "$@"
cd "$root" || exit 1
scratch=$(mktemp -d /tmp/kestrune-options.XXXXXX)
# run.sh keeps the items' settings in dist/dock.ini, which the cases below run it with:
# the user's own are put back at the end, and none are left when there were none.
kept_ini=
if [ -f "$root/dist/dock.ini" ]; then kept_ini=$scratch/users-dock.ini; cp "$root/dist/dock.ini" "$kept_ini"; fi
put_back_ini() { if [ -n "$kept_ini" ]; then cp "$kept_ini" "$root/dist/dock.ini"; else rm -f "$root/dist/dock.ini"; fi; }
trap 'put_back_ini; rm -rf "$scratch"' EXIT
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
# The longest title an item holds (core/instance.h's TitleCapacity - 1).
title499=$(printf 'x%.0s' $(seq 499))
# A folder beyond Latin-1, as a user's may be: Windows programs take such paths, the
# docklet (given its paths as 8-bit text in the ANSI code page, Western under Wine here)
# does not. In it a set, and a name longer than the file system takes.
u=$scratch/пути
mkdir -p "$u"
cp -r imagesets/icons "$u/набор"
long=$(printf 'x%.0s' $(seq 300))
not_utf8=$(printf 'caf\351')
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

# Every command, and every test of the commands, --help anywhere: its own usage (which
# names it), status 0, nothing run.
for script in scripts/*.sh tests/scripts/*.sh; do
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
# A test of the commands given an option it does not take: refused in one line, nothing run.
for script in tests/scripts/*.sh; do
  status=0
  PATH=$stubs:$PATH timeout 60 bash "$script" --bogus >"$scratch/out" 2>"$scratch/out.err" </dev/null || status=$?
  [ $status -eq 2 ] && [ ! -s "$scratch/out" ] && [ "$(wc -l <"$scratch/out.err")" -eq 1 ] &&
    grep -q -- '--bogus' "$scratch/out.err" ||
    fail "$script --bogus: status $status, expected 2 and one line: $(head -n 3 "$scratch/out" "$scratch/out.err")"
  [ ! -s "$scratch/called" ] || fail "$script --bogus: ran $(cat "$scratch/called")"
  rm -f "$scratch/called"
done

# One rule for a whole number: the scripts' in_range takes exactly what our programs'
# reader takes, case by case, from the table the native test holds the reader to.
cases=$root/tests/native/whole_number_cases.def
numbers=$(
  source scripts/lib.sh
  n=0
  pattern='^KESTRUNE_NUMBER_CASE\("([^"]*)", (-?[0-9]+), (-?[0-9]+), (true|false), (-?[0-9]+)\)$'
  while IFS= read -r case_line; do
    [[ $case_line == KESTRUNE_NUMBER_CASE* ]] || continue
    [[ $case_line =~ $pattern ]] || { echo "FAIL: a line of $cases not read: $case_line"; continue; }
    n=$((n + 1))
    set -- "${BASH_REMATCH[@]:1}"
    taken=false
    in_range "$1" "$2" "$3" && taken=true
    [ $taken = "$4" ] || echo "FAIL: in_range \"$1\" $2 $3: $taken, the programs' reader: $4"
  done <"$cases"
  echo "cases read: $n"
)
grep '^FAIL: ' <<<"$numbers" || true
failures=$((failures + $(grep -c '^FAIL: ' <<<"$numbers")))
grep -q '^cases read: [1-9]' <<<"$numbers" || fail "the cases of $cases were not all read: $numbers"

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
before|2|nosuch is not a fuzz target|fuzz.sh 5 latin1 nosuch
before|2|the seconds|fuzz.sh 0 latin1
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
before|2|--color needs a valid value|render-face.sh --set imagesets/icons --out $scratch/face.png --color 1234567
before|2|--title needs a value, not the option --no-title|render-face.sh --set imagesets/icons --out $scratch/face.png --title --no-title
before|2|--out $scratch/none/face.png|render-face.sh --title -abc --set imagesets/icons --out $scratch/none/face.png
before|2|--out $scratch/none/face.png|render-face.sh --title $title499 --set imagesets/icons --out $scratch/none/face.png
before|2|--title needs a valid value: at most 499 characters|render-face.sh --title ${title499}x --set imagesets/icons --out $scratch/face.png
program|2|NoSuchFace|render-face.sh --set imagesets/icons --out $scratch/face.png --font NoSuchFace
before|2|1.5|run.sh 1.5
before|2|-3|run.sh -3
before|2|--program-help|run.sh --program-help extra
before|2|--bogus|run.sh --bogus
before|2|--bogus|run.sh 5 --bogus
before|2|--instance is not an option|run.sh --instance 3
before|2|--instances|run.sh 5 --instances 99
before|2|--instances needs a valid value|run.sh 3 --instances 18446744073709551617
before|2|the seconds|run.sh 18446744073709551617
before|2|--seconds 1|run.sh 1 --open menu
before|2|--open|run.sh 5 --open menus
before|2|NODIR/x.png: the folder NODIR does not exist|run.sh 3 --png NODIR/x.png
before|2|NODIR/x.ini: the folder NODIR does not exist|run.sh 3 --ini NODIR/x.ini
before|2|--shot NODIR/s.png|run.sh 3 --shot NODIR/s.png
before|2|--folder /nope is not a folder|run.sh 3 --folder /nope
before|2|--png $u/a:b.png: Windows takes no name with|run.sh 3 --png $u/a:b.png
before|2|--shot $u/a\b.png: Windows takes no name with|run.sh 3 --shot $u/a\b.png
before|2|--ini $u/x.ini.: Windows takes no name that ends in a dot|run.sh 3 --ini $u/x.ini.
before|2|--out $u/лицо?.png: Windows takes no name with|render-face.sh --set imagesets/icons --out $u/лицо?.png
before|2|--set $u/набор.: Windows takes no name that ends in a dot|render-face.sh --set $u/набор. --out $u/x.png
before|2|the set $u/на*бор-нет: Windows takes no name with|check-imageset.sh $u/на*бор-нет
before|2|--preview $u/x>.png: Windows takes no name with|check-imageset.sh imagesets/icons --preview $u/x>.png
before|2|Windows takes no name with|make-imageset.sh --font $font --out $u/a|b
before|2|the name is not UTF-8 text|render-face.sh --set imagesets/icons --out $u/$not_utf8.png
before|2|--preview $u/a".png: Windows takes no name with|make-imageset.sh --font $font --out $scratch/set --preview $u/a".png
program|2|--ini $u/док.ini: the docklet is given its paths as 8-bit text|run.sh 3 --ini $u/док.ini
program|2|--folder $u/набор: the docklet is given its paths as 8-bit text|run.sh 3 --folder $u/набор
program|2|--ini $scratch/żółw.ini: the docklet is given its paths as 8-bit text|run.sh 3 --ini $scratch/żółw.ini
program|2|the image set folder $u/набор: the docklet is given its paths|render-face.sh --set $u/набор --out $scratch/face.png
program|2|the image set folder $u/набор: the docklet is given its paths|check-imageset.sh $u/набор --preview $scratch/face.png
program|2|the image set folder $u/шрифт: the docklet is given its paths|make-imageset.sh --font $font --out $u/шрифт
program|1|run: no face written to $u/$long.png|run.sh 2 --png $u/$long.png
program|1|could not write|render-face.sh --set imagesets/icons --out $u/$long.png
before|2|extra|screenshot.sh extra
before|2|extra|setup.sh extra
before|2|--updatez|soak.sh --updatez 5
before|2|--updates|soak.sh --updates
before|2|--tick-every|soak.sh --tick-every 60001
before|2|--menu-entries|soak.sh --menu-entries 1,99
before|2|--menu-entries|soak.sh --menu-entries 11
before|2|extra|test.sh extra
before|2|program|wine-run.sh
before|2|no such program: $scratch/none.exe|wine-run.sh $scratch/none.exe --gtest_brief=1
before|2|--bogus is not an option|wine-run.sh --bogus build/windows/bin/about_test.exe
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
# An input or output the program cannot use: status 2 and one line that names it, no
# traceback.
printf 'not a picture' >"$scratch/text.png"
printf 'emblem emblem 12 32 96 96\n' >"$scratch/parts"
while IFS='|' read -r words program arguments; do
  status=0
  # shellcheck disable=SC2086
  (cd "$scratch/cwd" && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/$program" $arguments) \
    >"$scratch/py.out" 2>&1 </dev/null || status=$?
  [ $status -eq 2 ] && [ "$(wc -l <"$scratch/py.out")" -eq 1 ] && grep -qF -- "$words" "$scratch/py.out" ||
    fail "$program $arguments: status $status, expected 2 and one line naming \"$words\": $(head -n 3 "$scratch/py.out")"
  [ -z "$(ls -A "$scratch/cwd")" ] || fail "$program $arguments wrote $(ls -A "$scratch/cwd")"
done <<CASES
$scratch/none.png|tools/screenshot/check_picture.py|$scratch/none.png $scratch/parts
$scratch/text.png|tools/screenshot/check_picture.py|$scratch/text.png $scratch/parts
$scratch/none.txt|tools/screenshot/check_picture.py|$root/docs/about.png $scratch/none.txt
the folder $scratch/none does not exist|resources/draw_emblem.py|$scratch/none/emblem.bmp
the folder $scratch/none does not exist|resources/draw_emblem.py|$scratch/e.bmp --png $scratch/none/p.png
CASES
[ ! -e "$scratch/e.bmp" ] || fail "draw_emblem.py drew the emblem though the preview's folder is missing"
# The emblem drawn as the docs say, from any folder, goes beside the script, where the
# DLL's resources take it (here a copy of the script, so that the tree is not written).
mkdir -p "$scratch/resources"
cp resources/draw_emblem.py "$scratch/resources/"
(cd "$scratch/cwd" && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$scratch/resources/draw_emblem.py") \
  >"$scratch/py.out" 2>&1 </dev/null || fail "draw_emblem.py: $(head -n 3 "$scratch/py.out")"
[ "$(head -c 2 "$scratch/resources/emblem.bmp" 2>/dev/null)" = BM ] ||
  fail "draw_emblem.py drew no emblem.bmp beside itself"
[ -z "$(ls -A "$scratch/cwd")" ] || fail "draw_emblem.py wrote $(ls -A "$scratch/cwd") where it was run"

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

# Paths beyond Latin-1 where any will do (the pictures and the INI file): each command takes
# the path, and the file is there afterwards, written by this run.
while IFS='|' read -r written line; do
  touch "$scratch/started"
  status=0
  # shellcheck disable=SC2086
  timeout 300 bash scripts/$line >"$scratch/out" 2>&1 </dev/null || status=$?
  [ $status -eq 0 ] || { fail "$line: status $status"; tail -n 5 "$scratch/out"; continue; }
  [ -f "$written" ] && [ "$written" -nt "$scratch/started" ] ||
    fail "$line: status 0, and $written was not written"
done <<CASES
$u/лицо.png|run.sh 2 --png $u/лицо.png
$u/снимок.png|run.sh 2 --shot $u/снимок.png
$scratch/réglages.ini|run.sh 2 --ini $scratch/réglages.ini
$u/лицо-2.png|render-face.sh --set imagesets/icons --out $u/лицо-2.png --days 3
$u/превью.png|check-imageset.sh imagesets/icons --preview $u/превью.png
$u/пред.png|make-imageset.sh --font $font --out $scratch/made --preview $u/пред.png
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

# The items' settings outlive the docklet folder run.sh makes anew each time: a title set
# in the INI file between two runs is the label of the second.
rm -f "$root/dist/dock.ini"
timeout 120 bash scripts/run.sh 2 >"$scratch/run" 2>&1 </dev/null || fail "run.sh 2: $(tail -n 3 "$scratch/run")"
if [ -f "$root/dist/dock.ini" ]; then
  sed -i 's/^Title=.*/Title=Kept/; s/^LabelData=.*/LabelData=2/' "$root/dist/dock.ini"
  timeout 120 bash scripts/run.sh 2 >"$scratch/run" 2>&1 </dev/null || fail "run.sh 2, again: $(tail -n 3 "$scratch/run")"
  grep -q '^item 1: Kept' "$scratch/run" || fail "the second run.sh did not keep the items' settings: $(grep -m 2 '^item' "$scratch/run")"
else
  fail "run.sh 2 kept no dist/dock.ini"
fi
put_back_ini

if [ $failures -ne 0 ]; then echo "options: $failures failures"; exit 1; fi
echo "options: all cases passed"
