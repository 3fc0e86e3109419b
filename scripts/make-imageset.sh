#!/usr/bin/env bash
# An image set from the digits of a font, in one command: draws the ten digit pictures,
# the background and the gloss (imagesets/draw_from_font.py), runs the image-set check
# on the result and writes a preview of an item's face from it.
#
#   bash scripts/make-imageset.sh --font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
#        --out my-set [--digit-height N] [--fit narrow|shrink] [--background tile|paper|framed]
#        [--no-gloss] [--preview FILE.png]
#
# The preview goes to FOLDER-preview.png beside the set unless --preview names a file;
# the face options of the check (--days, --leading-zeros, --color, --size, ...) may
# follow and shape the preview (its title is drawn at size 11 unless --size says
# otherwise). Run with --help for the drawing options.
#
# Exit status: 0 when the set was made and has no fault, 1 when the check found one,
# 2 for a command line or font that cannot be used, 3 when the check could not be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

draw=() check=() out= preview=
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h)
      /usr/bin/python3 "$root/imagesets/draw_from_font.py" --help
      echo
      echo "  --preview FILE.png    where the face preview goes (default: FOLDER-preview.png)"
      echo "  and the face options of scripts/check-imageset.sh for the preview"
      exit 0 ;;
    --font|--digit-height|--fit|--background)
      [ $# -ge 2 ] || { echo "make-imageset: $1 needs a value" >&2; exit 2; }
      draw+=("$1" "$2"); shift 2 ;;
    --gloss|--no-gloss)
      draw+=("$1"); shift ;;
    --out)
      [ $# -ge 2 ] || { echo "make-imageset: --out needs a folder" >&2; exit 2; }
      out=$2; shift 2 ;;
    --preview)
      [ $# -ge 2 ] || { echo "make-imageset: --preview needs a file name" >&2; exit 2; }
      preview=$2; shift 2 ;;
    *)
      check+=("$1"); shift ;;
  esac
done
[ -n "$out" ] || { echo "make-imageset: --out FOLDER is needed" >&2; exit 2; }
preview=${preview:-${out%/}-preview.png}
# Under Wine the default title size 8 loses strokes; the preview shows the title at 11
# unless a size is given.
case " ${check[*]-} " in *" --size "*) ;; *) check+=(--size 11) ;; esac

/usr/bin/python3 "$root/imagesets/draw_from_font.py" "${draw[@]}" --out "$out" || exit $?
status=0
bash "$root/scripts/check-imageset.sh" "$out" --preview "$preview" "${check[@]}" || status=$?
[ $status -ne 0 ] || echo "make-imageset: preview of the face in $preview"
exit $status
