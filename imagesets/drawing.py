"""Drawing helpers shared by the scripts that draw the image sets.

Everything is drawn at SUPER times the final size and scaled down with a box filter,
so edges come out anti-aliased without any font or outside picture.
"""
import argparse
import math
import os
import re
import sys

from PIL import Image, ImageChops, ImageDraw

SUPER = 8  # drawing scale before the final reduction
FACE = 128  # the face and the background are 128 x 128


def face_places():
    """The nine digit places of the face, (x, y) of each top-left corner in drawing order,
    read from the docklet's own table in render/face_layout.cpp so the pictures follow it."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render",
                          "face_layout.cpp")
    with open(source) as f:
        text = f.read()
    rows = {name: int(value) for name, value in
            re.findall(r"const int32_t (\w+Row) = (\d+);", text)}
    table = re.search(r"FacePlaces\[FacePlaceCount\] = \{(.*?)\};", text, re.S).group(1)
    places = [(int(x), rows[y] if y in rows else int(y))
              for x, y in re.findall(r"\{(\d+), (\w+)\}", table)]
    if len(places) != 9:
        raise SystemExit(f"{source}: expected nine places, found {len(places)}")
    return places


def arc(cu, cv, ru, rv, start, end, steps=64):
    """Points of an elliptical arc in unit coordinates; angles in degrees, clockwise
    on screen (0 is to the right, 90 down); end may be below start to go the other way."""
    points = []
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        points.append((cu + ru * math.cos(a), cv + rv * math.sin(a)))
    return points


def line(*points):
    return list(points)


def stroke_polyline(draw, points, width):
    """A thick polyline with round joins and caps; points and width in supersampled pixels."""
    r = width / 2
    for a, b in zip(points, points[1:]):
        draw.line([a, b], fill=255, width=int(round(width)))
    for x, y in points:
        draw.ellipse([x - r, y - r, x + r, y + r], fill=255)


def white_picture(mask):
    """A digit picture: white everywhere, the shape all in the alpha, so the docklet's
    tint colours it fully."""
    picture = Image.new("RGBA", mask.size, (255, 255, 255, 0))
    picture.putalpha(mask)
    return picture


def rounded_mask(box, radius, size=FACE):
    """Anti-aliased mask of a rounded rectangle, in final pixels."""
    big = Image.new("L", (size * SUPER, size * SUPER), 0)
    l, t, r, b = (c * SUPER for c in box)
    ImageDraw.Draw(big).rounded_rectangle([l, t, r, b], radius * SUPER, fill=255)
    return big.resize((size, size), Image.BOX)


def vertical_gradient(top, bottom, size=FACE):
    """RGBA image that goes from colour `top` at the first row to `bottom` at the last."""
    image = Image.new("RGBA", (size, size))
    for y in range(size):
        t = y / (size - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        ImageDraw.Draw(image).line([(0, y), (size - 1, y)], fill=colour)
    return image


def layer(colour, mask):
    """A flat colour shown through `mask` (alpha multiplied by the colour's own)."""
    image = Image.new("RGBA", mask.size, colour[:3] + (0,))
    alpha = mask if len(colour) < 4 else mask.point(lambda a: a * colour[3] // 255)
    image.putalpha(alpha)
    return image


def ring(box, radius, width):
    """Mask of the band of `width` pixels just inside a rounded rectangle's edge."""
    l, t, r, b = box
    inner = rounded_mask((l + width, t + width, r - width, b - width), max(radius - width, 0))
    return ImageChops.subtract(rounded_mask(box, radius), inner)


# Tiny capital letters, 3 x 5 (a few wider), for labels on the backgrounds.
LETTERS = {
    "D": ["110", "101", "101", "101", "110"],
    "A": ["010", "101", "111", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"],
    "S": ["011", "100", "010", "001", "110"],
    "H": ["101", "101", "111", "101", "101"],
    "R": ["110", "101", "110", "101", "101"],
    "M": ["10001", "11011", "10101", "10001", "10001"],
    "I": ["111", "010", "010", "010", "111"],
    "N": ["1001", "1101", "1011", "1001", "1001"],
    "E": ["111", "100", "110", "100", "111"],
    "C": ["011", "100", "100", "100", "011"],
}


def label(image, text, centre_x, top, colour):
    """Writes `text` in LETTERS, pixel by pixel, centred on `centre_x`."""
    widths = [len(LETTERS[c][0]) for c in text]
    total = sum(widths) + len(text) - 1
    x = round(centre_x - total / 2)
    for c, w in zip(text, widths):
        for row, bits in enumerate(LETTERS[c]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    image.putpixel((x + col, top + row), colour)
        x += w + 1


def set_folder(doc, default_name, argv=None):
    """The output folder of a program that draws a set: the one its command line names, or
    imagesets/<default_name> beside these scripts. --help prints the program's own text
    (status 0); an unknown option, a second folder or a folder whose parent is missing is
    refused with status 2 before anything is drawn. Only the named folder itself is made."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", nargs="?", default=os.path.join(here, default_name),
                        help=f"where the pictures go (default imagesets/{default_name})")
    out = parser.parse_args(argv).folder
    if os.path.exists(out) and not os.path.isdir(out):
        parser.error(f"{out} is a file, not a folder")
    parent = os.path.dirname(os.path.abspath(out))
    if not os.path.isdir(parent):  # named as typed
        parser.error(f"{out}: the folder {os.path.dirname(out.rstrip('/'))} does not exist")
    return out


def write_set(out, draw_digit, draw_background, draw_gloss):
    """Writes a set's twelve pictures to the folder `out` (made when missing)."""
    os.makedirs(out, exist_ok=True)
    for digit in range(10):
        draw_digit(digit).save(os.path.join(out, f"{digit}.png"), optimize=True)
    draw_background().save(os.path.join(out, "background.png"), optimize=True)
    draw_gloss().save(os.path.join(out, "gloss.png"), optimize=True)


if __name__ == "__main__":
    # Helpers, not a program: --help says so (status 0), anything else is refused.
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(__doc__.strip())
        sys.exit(0)
    print(f"{os.path.basename(sys.argv[0])}: imported by the programs that draw the image "
          "sets (draw_icons.py, draw_glass.py, draw_from_font.py), not run", file=sys.stderr)
    sys.exit(2)
