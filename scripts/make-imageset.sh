#!/usr/bin/env bash
# An image set from the digits of a font, in one command: draws the ten digit pictures,
# the background and the gloss (imagesets/draw_from_font.py), runs the image-set check
# on the result and writes a preview of an item's face from it.
#
#   bash scripts/make-imageset.sh --font FILE.ttf --out FOLDER [drawing options]
#        [--preview FILE.png] [face options for the preview]
#   bash scripts/make-imageset.sh --font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
#        --out my-set --background paper --days 3 --color 000080
#
# Drawing options (/usr/bin/python3 imagesets/draw_from_font.py --help says more):
#   --digit-height N                  the digit pictures' height, 16 to 81 (default 48)
#   --fit narrow|shrink               digits too wide for their places: narrowed, or drawn
#                                     smaller in their own shape (default narrow)
#   --background tile|paper|framed    (default tile)
#   --gloss | --no-gloss              (default --gloss)
# FOLDER is made when it is missing (not the folders above it). The preview goes to
# FOLDER-preview.png beside it unless --preview names a file. Any other option is one of
# the check's face options (--days, --leading-zeros, --color, --size, ...; see
# bash scripts/check-imageset.sh --program-help), which shape the preview; its title is
# drawn at size 12 unless --size says otherwise. Every option is checked before anything
# is drawn.
#
# Exit status: 0 when the set was made and has no fault, 1 when the check found one,
# 2 for a command line or font that cannot be used, 3 when the check could not be built.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT

given=() out='' preview=''
while [ $# -gt 0 ]; do
  case $1 in
    --preview) needs_value "$1" $#; output_file --preview "$2"; preview=$2; shift 2 ;;
    *) given+=("$1"); shift ;;
  esac
done
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  echo "make-imageset: python3 with PIL is not installed: run bash scripts/setup.sh first (as root)" >&2
  exit 1
fi

# The drawing options and the font checked, and the rest told apart: the preview's,
# judged by the image-set check's own list.
split=$(mktemp)
trap 'rm -f "$split"' EXIT
KESTRUNE_COMMAND=make-imageset /usr/bin/python3 "$root/imagesets/draw_from_font.py" \
  --split-options ${given[@]+"${given[@]}"} >"$split" || exit $?
draw=() check=()
target=draw
while IFS= read -r -d '' a; do
  if [ $target = draw ] && [ "$a" = -- ]; then target=check; continue; fi
  if [ $target = draw ]; then draw+=("$a"); else check+=("$a"); fi
done <"$split"
for ((i = 0; i + 1 < ${#draw[@]}; i++)); do [ "${draw[$i]}" != --out ] || out=${draw[$((i + 1))]}; done
windows_name --out "$out"
check_options imagecheck ${check[@]+"${check[@]}"}
preview=${preview:-${out%/}-preview.png}
# Wine fills the title's glyph path without anti-aliasing, though anti-aliasing is asked
# for, so at the default size 8 its strokes run together; at 12 it reads whole. The
# preview shows the title at 12 unless a size is given.
case " ${check[*]-} " in *" --size "*) ;; *) check+=(--size 12) ;; esac

source "$root/scripts/wine-env.sh"
build_targets make-imageset imagecheck || exit 3
(
  wine_start
  trap wine_stop EXIT
  windows_path_of "$out"
  set_path=$WINDOWS_PATH
  windows_path_of "$preview"
  check_program_options "$root/build/windows/bin/imagecheck.exe" "$set_path" \
    --preview "$WINDOWS_PATH" "${check[@]}"
) || exit $?

/usr/bin/python3 "$root/imagesets/draw_from_font.py" "${draw[@]}" || exit $?
status=0
bash "$root/scripts/check-imageset.sh" "$out" --preview "$preview" "${check[@]}" || status=$?
[ $status -ne 0 ] || echo "make-imageset: preview of the face in $preview"
exit $status
