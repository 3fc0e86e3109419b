#!/usr/bin/env bash
# scripts/make-imageset.sh end to end, with fonts Debian ships (fonts-dejavu-core): each
# set it makes must pass the image-set check (which the command runs itself), hold the
# pictures its options ask for and come with a preview of the face; a command line or
# font it cannot use must be refused with status 2 and leave no set behind.
#
#   bash tests/scripts/make_imageset_test.sh      # takes nothing; the test command runs it
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
KESTRUNE_COMMAND_PATH=tests/scripts/make_imageset_test.sh
source "$root/scripts/lib.sh"
takes_nothing "$@"
fonts=/usr/share/fonts/truetype/dejavu
scratch=$(mktemp -d /tmp/kestrune-make-imageset.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

png_size() {  # png_size <file>: "W H", from the PNG header
  /usr/bin/python3 -c 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)' "$1"
}

# name | font | options | digit height expected | gloss expected | rows said to stay mostly empty
while IFS='|' read -r name font options height gloss sparse; do
  out=$scratch/$name
  # shellcheck disable=SC2086
  if ! bash "$root/scripts/make-imageset.sh" --font "$fonts/$font" --out "$out" $options \
        >"$scratch/$name.log" 2>&1; then
    fail "$name: make-imageset did not pass its check"; tail -n 20 "$scratch/$name.log"; continue
  fi
  grep -q 'No faults' "$scratch/$name.log" || fail "$name: the image-set check did not run"
  for d in 0 1 2 3 4 5 6 7 8 9; do [ -s "$out/$d.png" ] || fail "$name: no $d.png"; done
  [ "$(png_size "$out/background.png")" = "128 128" ] || fail "$name: background not 128 x 128"
  if [ "$gloss" = yes ]; then [ -s "$out/gloss.png" ] || fail "$name: no gloss.png"
  else [ ! -e "$out/gloss.png" ] || fail "$name: gloss.png written with --no-gloss"; fi
  read -r w h < <(png_size "$out/0.png")
  [ "$w" -le 31 ] && [ "$h" -le 81 ] || fail "$name: digits $w x $h do not fit a place"
  [ "$h" = "$height" ] || fail "$name: digits $h high, asked for $height"
  if grep -q 'rows stay mostly empty' "$scratch/$name.log"; then said=yes; else said=no; fi
  [ "$said" = "$sparse" ] || fail "$name: the note on mostly empty rows: $said, expected $sparse"
  [ "$(png_size "$out-preview.png" 2>/dev/null)" = "128 128" ] || fail "$name: no 128 x 128 preview"
done <<'CASES'
sans-bold|DejaVuSans-Bold.ttf||48|yes|no
paper-tall|DejaVuSans-Bold.ttf|--background paper --no-gloss --digit-height 81|81|no|no
framed-short|DejaVuSansMono.ttf|--background framed --digit-height 24|24|yes|yes
serif-shrunk|DejaVuSerif.ttf|--fit shrink --digit-height 60|60|yes|yes
sans-narrowed-tall|DejaVuSans.ttf|--digit-height 81|81|yes|no
CASES

# A set made again without gloss loses the gloss it had.
bash "$root/scripts/make-imageset.sh" --font "$fonts/DejaVuSans.ttf" --out "$scratch/again" >/dev/null 2>&1
bash "$root/scripts/make-imageset.sh" --font "$fonts/DejaVuSans.ttf" --out "$scratch/again" --no-gloss \
  >/dev/null 2>&1 || fail "again: second run failed"
[ ! -e "$scratch/again/gloss.png" ] || fail "again: the old gloss.png stayed"

# Refused: status 2, a reason, no folder made.
printf 'not a font' >"$scratch/not-a-font.ttf"
while IFS='|' read -r name args; do
  status=0
  # shellcheck disable=SC2086
  bash "$root/scripts/make-imageset.sh" $args --out "$scratch/refused-$name" >"$scratch/$name.log" 2>&1 || status=$?
  [ $status -eq 2 ] || fail "$name: status $status, expected 2"
  grep -q 'make-imageset' "$scratch/$name.log" || fail "$name: no reason given"
  [ ! -e "$scratch/refused-$name" ] || fail "$name: a folder was made"
done <<CASES
too-tall|--font $fonts/DejaVuSans.ttf --digit-height 82
too-short|--font $fonts/DejaVuSans.ttf --digit-height 15
no-font-file|--font $scratch/missing.ttf
not-a-font|--font $scratch/not-a-font.ttf
unknown-style|--font $fonts/DejaVuSans.ttf --background marble
CASES

# A set ships with the docklet when its folder under imagesets/ holds a 0.png
# (docs/image-sets.md): its PNG files are copied into the docklet's folder under its own
# name, and nothing else is, of it or of a folder without a 0.png.
tree=$scratch/tree
mkdir -p "$tree/build/windows/bin" "$tree/imagesets/new-set" "$tree/imagesets/drawn-later"
printf 'MZ' >"$tree/build/windows/bin/Kestrune.dll"
for f in 0.png 5.png background.png; do printf 'png' >"$tree/imagesets/new-set/$f"; done
printf 'script' >"$tree/imagesets/new-set/draw.py"
printf 'png' >"$tree/imagesets/drawn-later/background.png"
printf 'script' >"$tree/imagesets/draw_all.py"
shipped=$(KESTRUNE_ROOT=$tree bash -c 'source "$1/scripts/lib.sh"; assemble_docklet "$2" && cd "$2" && find . -mindepth 1 | sort' \
  _ "$root" "$scratch/docklet" 2>&1)
expected=$(printf '%s\n' ./Kestrune.dll ./new-set ./new-set/0.png ./new-set/5.png ./new-set/background.png)
[ "$shipped" = "$expected" ] || fail "the docklet folder holds $(echo $shipped), expected $(echo $expected)"

if [ $failures -ne 0 ]; then echo "make-imageset: $failures failures"; exit 1; fi
echo "make-imageset: all cases passed"
