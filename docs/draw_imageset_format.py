#!/usr/bin/python3
"""Draws docs/imageset-format.png: the face of the default image set, four times its
size, with the digit places, the title and the gloss marked, and the image-set files
explained beside it; and docs/face-glass.png, an item of the glass set as a dock shows
it.

    /usr/bin/python3 docs/draw_imageset_format.py

The face itself is drawn by the docklet's code under Wine (scripts/render-face.sh);
the places come from render/face_layout.cpp.
"""
import argparse
import os
import sys
import tempfile

from PIL import Image, ImageDraw

from doc_pictures import MUTED, ROOT, TEXT, checker, font, render_face

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ROOT, "imagesets"))
from drawing import FACE, face_places  # noqa: E402

SET = os.path.join(ROOT, "imagesets", "icons")
SCALE = 4
MARGIN = 24
LEGEND_X = MARGIN * 2 + FACE * SCALE
WIDTH, HEIGHT = LEGEND_X + 430, MARGIN * 2 + FACE * SCALE + 90
PLACE_NAMES = ["hundreds of days", "tens of days", "units of days", "tens of hours",
               "units of hours", "tens of minutes", "units of minutes", "tens of seconds",
               "units of seconds"]
PLACE_COLOUR = (214, 40, 40)
TITLE_COLOUR = (30, 110, 200)
GLOSS_COLOUR = (20, 150, 90)
UPTIME = ["--days", "197", "--hours", "23", "--minutes", "45", "--seconds", "36"]


def box(x, y, w, h):
    """Face pixels to the picture's, inside the margin."""
    return [MARGIN + x * SCALE, MARGIN + y * SCALE,
            MARGIN + (x + w) * SCALE - 1, MARGIN + (y + h) * SCALE - 1]


def dashed_rectangle(draw, rect, colour, dash=8, width=2):
    l, t, r, b = rect
    for x in range(l, r, dash * 2):
        draw.line([(x, t), (min(x + dash, r), t)], fill=colour, width=width)
        draw.line([(x, b), (min(x + dash, r), b)], fill=colour, width=width)
    for y in range(t, b, dash * 2):
        draw.line([(l, y), (l, min(y + dash, b))], fill=colour, width=width)
        draw.line([(r, y), (r, min(y + dash, b))], fill=colour, width=width)


def tinted(picture, rgb):
    r, g, b, a = picture.split()
    scale = lambda band, c: band.point(lambda v: v * c // 255)
    return Image.merge("RGBA", (scale(r, rgb[0]), scale(g, rgb[1]), scale(b, rgb[2]), a))


def parse_arguments(argv=None):
    """--help (this text, status 0) and nothing else: any argument is refused (status 2)."""
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    return parser.parse_args(argv)


def main():
    parse_arguments()
    with tempfile.TemporaryDirectory() as scratch:
        face = render_face(SET, os.path.join(scratch, "face.png"), *UPTIME, "--leading-zeros",
                           "--icon-size", str(FACE * SCALE))
    render_face(os.path.join(ROOT, "imagesets", "glass"), os.path.join(HERE, "face-glass.png"),
                *UPTIME)
    digit = Image.open(os.path.join(SET, "0.png")).convert("RGBA")
    dw, dh = digit.size[0] // 2, digit.size[1] // 2

    image = Image.new("RGBA", (WIDTH, HEIGHT), (255, 255, 255, 255))
    image.alpha_composite(face, (MARGIN, MARGIN))
    draw = ImageDraw.Draw(image)
    small, normal, heading = font(13), font(15), font(17, bold=True)

    # The face's edge and its gloss rectangle, 127 x 127.
    draw.rectangle(box(0, 0, FACE, FACE), outline=MUTED, width=1)
    dashed_rectangle(draw, box(0, 0, 127, 127), GLOSS_COLOUR)
    draw.text((MARGIN + 4, MARGIN + FACE * SCALE + 6),
              "gloss.png: stretched over (0, 0) to (127, 127)", font=small, fill=GLOSS_COLOUR)
    # The title's rectangle.
    dashed_rectangle(draw, box(0, 19, 127, 10), TITLE_COLOUR)
    draw.text((MARGIN + 6, MARGIN + 19 * SCALE - 18), "title: (0, 19), 127 x 10",
              font=small, fill=TITLE_COLOUR)
    # The digit places, numbered in drawing order.
    for n, (x, y) in enumerate(face_places(), 1):
        rect = box(x, y, dw, dh)
        draw.rectangle(rect, outline=PLACE_COLOUR, width=2)
        draw.ellipse([rect[0] - 9, rect[1] - 9, rect[0] + 9, rect[1] + 9], fill=PLACE_COLOUR)
        draw.text((rect[0], rect[1]), f"{n}", font=font(12, bold=True), fill=(255, 255, 255),
                  anchor="mm")

    # The legend.
    x, y = LEGEND_X, MARGIN
    def say(text, f=normal, colour=TEXT, gap=6):
        nonlocal y
        draw.text((x, y), text, font=f, fill=colour)
        y += f.getbbox(text)[3] + gap

    say("An image set is a folder", heading)
    for name, lines in [("0.png … 9.png", ["the digits: white, the shape in alpha"]),
                        ("background.png", ["128 x 128; the dock shows it", "behind the face"]),
                        ("gloss.png", ["optional; drawn over everything"])]:
        draw.text((x, y), name, font=normal, fill=TEXT)
        for text in lines:
            draw.text((x + 135, y), text, font=normal, fill=TEXT)
            y += 20
        y += 2
    y += 12

    say("Digits: drawn at half size, tinted", heading)
    # A digit as drawn, its half on the face, and the tint.
    pw, ph = digit.size[0] * 2, digit.size[1] * 2
    row = y
    for i, (picture, caption) in enumerate([
            (digit.resize((pw, ph), Image.NEAREST), f"0.png, {digit.size[0]} x {digit.size[1]}"),
            (digit.resize((dw * 2, dh * 2), Image.NEAREST), f"{dw} x {dh} on the face"),
            (tinted(digit, (200, 30, 30)).resize((dw * 2, dh * 2), Image.NEAREST), "tinted red")]):
        px = x + [0, 150, 300][i]
        back = checker(picture.size[0], picture.size[1], 6)
        back.alpha_composite(picture)
        image.alpha_composite(back, (px, row))
        draw.text((px, row + ph + 4), caption, font=small, fill=MUTED)
    y = row + ph + 26
    say("The tint multiplies each channel by the chosen", small, MUTED, 2)
    say("colour's: white becomes that colour, alpha stays.", small, MUTED, 14)

    say("Places: top-left corners on the face", heading)
    for n, ((px, py), name) in enumerate(zip(face_places(), PLACE_NAMES), 1):
        f = font(13)
        draw.ellipse([x, y, x + 16, y + 16], fill=PLACE_COLOUR)
        draw.text((x + 8, y + 8), f"{n}", font=font(11, bold=True), fill=(255, 255, 255), anchor="mm")
        draw.text((x + 24, y), name, font=f, fill=TEXT)
        draw.text((x + 190, y), f"x {px}", font=f, fill=TEXT)
        draw.text((x + 240, y), f"y {py}", font=f, fill=TEXT)
        y += 20
    y += 6
    say("16 apart in the days and minutes, 15 in the hours and", small, MUTED, 2)
    say("seconds, rows 40 apart: a halved digit must fit its room", small, MUTED, 2)
    say("(the tens of hours show only 0-2, the tens of minutes", small, MUTED, 2)
    say("and seconds 0-5). Leading zeros may leave places empty.", small, MUTED, 2)

    image.convert("RGB").save(os.path.join(HERE, "imageset-format.png"), optimize=True)


if __name__ == "__main__":
    main()
