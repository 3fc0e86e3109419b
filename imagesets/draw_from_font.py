#!/usr/bin/python3
"""Draws an image set from the digits of a TrueType or OpenType font: ten white digit
pictures with the shape in the alpha channel, a 128 x 128 background that suits black
digits, and a gloss. scripts/make-imageset.sh runs it and then checks the set.

    /usr/bin/python3 imagesets/draw_from_font.py --font FILE.ttf --out FOLDER
        [--digit-height N] [--fit narrow|shrink] [--background tile|paper|framed]
        [--gloss | --no-gloss]

Every digit picture has the same size: exactly --digit-height pixels high (default 48,
at most 81, since the face halves a digit and its rows are 40 apart) and as wide as the
font's widest digit needs, at most 29 (the places are 15 and 16 apart, and a halved
digit keeps a pixel of air). Most fonts' digits are too wide for that at heights above
32 or so: they are narrowed to fit (--fit narrow, the default) or drawn smaller in their
own shape within the picture's height (--fit shrink), and the script says which. The
digits share the font's baseline and are centred in their pictures; when they come out
so small that the face's rows stay mostly empty, the script says that too.

The set's folder is made when it is missing, but not the folders above it. Exit status
0 when the set was written, 2 for a command line or font it cannot use.
"""
import argparse
import re
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

from drawing import (FACE, SUPER, face_places, layer, ring, rounded_mask, vertical_gradient,
                     white_picture)

# A picture of up to 31 x 81 fits every place; 29 wide leaves air between halved digits
# 15 apart, which 31 would let touch.
MAX_W, MAX_H = 29, 81
MIN_H = 16
DEFAULT_H = 48
MARGIN = 1                # clear pixels around the widest and tallest digit
BACKGROUNDS = ("tile", "paper", "framed")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Refused(Exception):
    """A command line or font the script cannot draw from; the message says why."""


# ---- digits ----

def load_font(path, size):
    try:
        return ImageFont.truetype(path, size)
    except OSError as e:
        raise Refused(f"{path} cannot be read as a font ({e})") from None


def digit_boxes(font):
    """Each digit's ink box, relative to one origin, so they share a baseline."""
    return [font.getbbox(str(d)) for d in range(10)]


def ink_extent(boxes):
    width = max(r - l for l, t, r, b in boxes)
    height = max(b for l, t, r, b in boxes) - min(t for l, t, r, b in boxes)
    return width, height


def measure(path, digit_height, fit):
    """The font size (at SUPER scale), the width the digits take at it (in pixels of the
    picture, before any narrowing), their ink's height in pixels, and a note when they
    did not fit the width as asked. The pictures are digit_height high whatever the fit."""
    trial = 100 * SUPER
    ink_w, ink_h = ink_extent(digit_boxes(load_font(path, trial)))
    if ink_w <= 0 or ink_h <= 0:
        raise Refused(f"{path} draws no digits")
    scale = (digit_height - 2 * MARGIN) * SUPER / ink_h
    natural = ink_w * scale / SUPER + 2 * MARGIN
    note = None
    if natural > MAX_W and fit == "shrink":
        scale = (MAX_W - 2 * MARGIN) * SUPER / ink_w
        note = (f"the font's digits are too wide for {digit_height} pixels of height in "
                f"{MAX_W} of width; drawn {round(ink_h * scale / SUPER)} high in pictures "
                f"{digit_height} high")
    elif natural > MAX_W:
        note = (f"the font's digits narrowed to {MAX_W / natural:.0%} of their width to fit "
                f"{MAX_W} pixels (--fit shrink keeps their shape and draws them smaller)")
    size = max(1, int(trial * scale))
    ink_w, ink_h = ink_extent(digit_boxes(load_font(path, size)))
    width = -(-ink_w // SUPER) + 2 * MARGIN
    return size, width, -(-ink_h // SUPER), note


def sparse_note(ink_height, fit):
    """A note when the digits, halved on the face, fill less than half of its rows."""
    rows = sorted({y for x, y in face_places()})
    pitch = rows[1] - rows[0]
    on_face = ink_height // 2
    if on_face * 2 >= pitch:
        return None
    cure = ("--fit shrink keeps this font's digits that small; --fit narrow fills the rows"
            if fit == "shrink" else f"a --digit-height of {pitch + 2 * MARGIN} or more fills them")
    return (f"the digits are {on_face} pixels high on the face, whose rows are {pitch} "
            f"apart: the rows stay mostly empty ({cure})")


def draw_digits(path, digit_height, fit):
    size, natural_width, ink_height, note = measure(path, digit_height, fit)
    width = min(MAX_W, natural_width)
    height = digit_height
    font = load_font(path, size)
    boxes = digit_boxes(font)
    top = min(t for l, t, r, b in boxes)
    bottom = max(b for l, t, r, b in boxes)
    pictures = []
    for digit, (l, t, r, b) in enumerate(boxes):
        # Drawn at the font's own width and then, when that is too wide, narrowed.
        mask = Image.new("L", (natural_width * SUPER, height * SUPER), 0)
        x = (natural_width * SUPER - (r - l)) / 2 - l
        y = (height * SUPER - (bottom - top)) / 2 - top
        ImageDraw.Draw(mask).text((x, y), str(digit), font=font, fill=255)
        pictures.append(white_picture(mask.resize((width, height), Image.BOX)))
    shapes = {p.tobytes() for p in pictures}
    if len(shapes) < 10:
        raise Refused(f"{path} has no ten distinct digits (a font without them draws the "
                      "same stand-in shape for each)")
    return pictures, [n for n in (note, sparse_note(ink_height, fit)) if n]


# ---- backgrounds: light where the digits and the title go, for black digits ----

def digit_area(digit_size):
    """The box on the face that the halved digits cover, with a little room."""
    places = face_places()
    w, h = digit_size[0] // 2, digit_size[1] // 2
    left = min(x for x, y in places) - 5
    right = max(x for x, y in places) + w + 5
    top = min(y for x, y in places) - 5
    bottom = max(y for x, y in places) + h + 5
    return left, top, min(right, FACE - 4), min(bottom, FACE - 4)


def shadowed(image, mask, strength=110):
    shadow = Image.new("L", (FACE, FACE), 0)
    shadow.paste(mask, (0, 2))
    image.alpha_composite(layer((0, 0, 0, strength), shadow.filter(ImageFilter.GaussianBlur(2))))


def recessed_panel(image, box, radius, top, bottom, edge):
    panel = rounded_mask(box, radius)
    face = vertical_gradient(top, bottom)
    face.putalpha(panel)
    image.alpha_composite(face)
    l, t, r, b = box
    lower = rounded_mask((l, t + 2.5, r, b + 2.5), radius)
    shade = ImageChops.subtract(panel, lower).filter(ImageFilter.GaussianBlur(1.0))
    image.alpha_composite(layer(edge + (110,), ImageChops.multiply(shade, panel)))
    image.alpha_composite(layer(edge + (255,), ring(box, radius, 1)))


TILE, TILE_RADIUS = (3, 2, 124, 123), 22
CARD, CARD_RADIUS = (4, 4, 123, 123), 10
FRAME, FRAME_RADIUS = (2, 2, 125, 125), 16


def background_tile(digit_size):
    """A cool light grey tile with a pale recessed display behind the digits."""
    image = Image.new("RGBA", (FACE, FACE), (0, 0, 0, 0))
    tile = rounded_mask(TILE, TILE_RADIUS)
    shadowed(image, tile)
    body = vertical_gradient((247, 249, 251, 255), (204, 211, 219, 255))
    body.putalpha(tile)
    image.alpha_composite(body)
    image.alpha_composite(layer((72, 82, 94, 255), ring(TILE, TILE_RADIUS, 1.2)))
    recessed_panel(image, digit_area(digit_size), 8, (236, 240, 244, 255), (248, 250, 252, 255),
                   (90, 100, 112))
    return image, tile


def background_paper(digit_size):
    """A warm off-white card with a thin border and a rule between the rows."""
    image = Image.new("RGBA", (FACE, FACE), (0, 0, 0, 0))
    card = rounded_mask(CARD, CARD_RADIUS)
    shadowed(image, card, 80)
    body = vertical_gradient((253, 250, 242, 255), (240, 234, 220, 255))
    body.putalpha(card)
    image.alpha_composite(body)
    image.alpha_composite(layer((150, 136, 112, 255), ring(CARD, CARD_RADIUS, 1)))
    places = face_places()
    rows = sorted({y for x, y in places})
    if len(rows) == 2 and rows[0] + digit_size[1] // 2 < rows[1] - 1:
        y = (rows[0] + digit_size[1] // 2 + rows[1]) // 2
        ImageDraw.Draw(image).line([(16, y), (111, y)], fill=(176, 160, 132, 150))
    return image, card


def background_framed(digit_size):
    """A dark smoked frame around a pale display that holds the title and the digits."""
    image = Image.new("RGBA", (FACE, FACE), (0, 0, 0, 0))
    frame = rounded_mask(FRAME, FRAME_RADIUS)
    shadowed(image, frame, 120)
    glass = vertical_gradient((62, 72, 86, 255), (16, 19, 25, 255))
    glass.putalpha(frame)
    image.alpha_composite(glass)
    image.alpha_composite(layer((8, 10, 14, 255), ring(FRAME, FRAME_RADIUS, 1)))
    l, t, r, b = digit_area(digit_size)
    # The display reaches up over the title's band (y 19 to 29) as well.
    recessed_panel(image, (min(l, 10), min(t, 13), max(r, 117), max(b, 112)), 8,
                   (232, 239, 242, 255), (210, 220, 226, 255), (24, 30, 36))
    return image, frame


def draw_gloss(outline):
    """Light from above over the background's own outline, gone by the face's middle and
    faint, since it lies over the digits."""
    sheen = Image.new("L", (FACE * SUPER, FACE * SUPER), 0)
    ImageDraw.Draw(sheen).ellipse([-40 * SUPER, -92 * SUPER, 168 * SUPER, 56 * SUPER], fill=255)
    sheen = sheen.resize((FACE, FACE), Image.BOX).filter(ImageFilter.GaussianBlur(1.5))
    fade = Image.new("L", (FACE, FACE))
    for y in range(FACE):
        fade.paste(max(0, round(72 * (1 - y / 58))), (0, y, FACE, y + 1))
    gloss = Image.new("RGBA", (FACE, FACE), (255, 255, 255, 0))
    gloss.putalpha(ImageChops.multiply(ImageChops.multiply(sheen, fade), outline))
    return gloss


# ---- the command ----

class Parser(argparse.ArgumentParser):
    """Refusals in one line, naming what is wrong, with exit status 2."""

    def error(self, message):
        print(f"{self.prog}: {message}", file=sys.stderr)
        sys.exit(2)


def check_options():
    """The image-set check's options and whether each takes a value, from its own list
    (tools/imagecheck/options.def and the files it includes)."""
    takes = {}

    def read(name):
        with open(os.path.join(ROOT, name), encoding="ascii") as f:
            for line in f:
                included = re.match(r'#include "(.*)"', line)
                option = re.match(r'KESTRUNE_OPTION\("([^"]+)", "([^"]*)"\)', line)
                if included:
                    read(included.group(1))
                elif option:
                    takes[option.group(1)] = bool(option.group(2))
    read("tools/imagecheck/options.def")
    return takes


def parse(argv, known_only=False):
    """The drawing options; with known_only, also the arguments that are none of them,
    which must be options of the image-set check (their values are its to judge)."""
    p = Parser(prog=os.environ.get("KESTRUNE_COMMAND") or os.path.basename(sys.argv[0]),
               allow_abbrev=False, description=__doc__.split("\n\n")[0])
    p.add_argument("--font", help="a TrueType or OpenType font file (needed)")
    p.add_argument("--out",
                   help="the set's folder, needed (made if missing; the folder above it must "
                        "exist)")
    p.add_argument("--digit-height", type=int, default=DEFAULT_H,
                   help=f"height of a digit picture, {MIN_H} to {MAX_H} (default {DEFAULT_H})")
    p.add_argument("--fit", choices=("narrow", "shrink"), default="narrow",
                   help="digits too wide for the places: narrow them (default) or draw "
                        "them smaller in the font's own shape")
    p.add_argument("--background", choices=BACKGROUNDS, default="tile",
                   help="tile (default), paper or framed")
    gloss = p.add_mutually_exclusive_group()
    gloss.add_argument("--gloss", dest="gloss", action="store_true", default=True,
                       help="write gloss.png (default)")
    gloss.add_argument("--no-gloss", dest="gloss", action="store_false",
                       help="no gloss.png (one left from before is removed)")
    args, rest = p.parse_known_args(argv) if known_only else (p.parse_args(argv), [])
    if known_only:
        takes, i = check_options(), 0
        while i < len(rest):
            if rest[i] not in takes:
                p.error(f"{rest[i]} is not an option" if rest[i].startswith("-")
                        else f"unexpected argument \"{rest[i]}\"")
            i += 2 if takes[rest[i]] else 1
    for needed, what in (("font", "FILE.ttf"), ("out", "FOLDER")):
        if getattr(args, needed) is None:
            p.error(f"--{needed} {what} is needed")
    if not MIN_H <= args.digit_height <= MAX_H:
        p.error(f"--digit-height must be {MIN_H} to {MAX_H}: the face draws a digit at half "
                f"its size, and rows are 40 apart")
    if not os.path.isfile(args.font):
        p.error(f"--font {args.font} is not a file")
    parent = os.path.dirname(os.path.abspath(args.out))
    if os.path.exists(args.out) and not os.path.isdir(args.out):
        p.error(f"--out {args.out} is a file, not a folder")
    if not os.path.isdir(parent):  # named as typed
        p.error(f"--out {args.out}: the folder {os.path.dirname(args.out.rstrip('/'))} does "
                "not exist")
    return args, rest


def drawing_arguments(args):
    """The drawing options as a command line, every one spelled out."""
    return ["--font", args.font, "--out", args.out, "--digit-height", str(args.digit_height),
            "--fit", args.fit, "--background", args.background,
            "--gloss" if args.gloss else "--no-gloss"]


def split_options(argv):
    """For scripts/make-imageset.sh, before anything is drawn: checks the drawing options
    and the font, and writes the drawing options, "--" and the arguments that are not
    drawing options (the preview's, for the check), each ended by a NUL. Status 2 when
    the drawing options or the font cannot be used."""
    args, rest = parse(argv, known_only=True)
    try:
        measure(args.font, args.digit_height, args.fit)
    except Refused as e:
        print(f"make-imageset: {e}", file=sys.stderr)
        return 2
    sys.stdout.write("".join(a + "\0" for a in drawing_arguments(args) + ["--"] + rest))
    return 0


def main(argv):
    if "--split-options" in argv:
        return split_options([a for a in argv if a != "--split-options"])
    args, _ = parse(argv)
    try:
        digits, notes = draw_digits(args.font, args.digit_height, args.fit)
    except Refused as e:
        print(f"make-imageset: {e}", file=sys.stderr)
        return 2
    background, outline = {"tile": background_tile, "paper": background_paper,
                           "framed": background_framed}[args.background](digits[0].size)
    if not os.path.isdir(args.out):
        os.mkdir(args.out)
    for digit, picture in enumerate(digits):
        picture.save(os.path.join(args.out, f"{digit}.png"), optimize=True)
    background.save(os.path.join(args.out, "background.png"), optimize=True)
    gloss_path = os.path.join(args.out, "gloss.png")
    if args.gloss:
        draw_gloss(outline).save(gloss_path, optimize=True)
    elif os.path.exists(gloss_path):
        os.remove(gloss_path)
    w, h = digits[0].size
    print(f"make-imageset: {args.out}: digits {w} x {h} from {os.path.basename(args.font)}, "
          f"{args.background} background, {'with' if args.gloss else 'no'} gloss")
    for note in notes:
        print(f"make-imageset: note: {note}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
