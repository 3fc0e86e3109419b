#!/usr/bin/python3
"""Draws the pictures of whole faces from the built DLL, each through the face command
(scripts/render-face.sh, which draws with the docklet's own code under Wine):

    docs/face-default.png        a new item of the default set, 1 day 02:03:04
    docs/face-leading-zeros.png  the same with leading zeros
    docs/gallery.png             both shipped sets in four tints, without and with
                                 leading zeros, 12 days 07:08:09

    /usr/bin/python3 docs/draw_faces.py

The title is drawn at size 12 rather than the default 8: Wine fills the glyph path
without the anti-aliasing the face asks for, so at 8 "Uptime" reads "Jp.me" (the
outlines themselves are right), which is Wine's doing, not the face's.
"""
import argparse
import os
import sys
import tempfile

from PIL import Image, ImageDraw

from doc_pictures import MUTED, ROOT, TEXT, font, render_face

HERE = os.path.dirname(os.path.abspath(__file__))
SETS = ["icons", "glass"]
TINTS = [("000000", "black (a new item)"), ("000080", "navy"), ("B01818", "red"),
         ("1E6E32", "green")]
GALLERY_UPTIME = ["--days", "12", "--hours", "7", "--minutes", "8", "--seconds", "9"]
MARGIN, GAP, HEADER, ROW_LABEL = 16, 14, 26, 150


def parse_arguments(argv=None):
    """--help (this text, status 0) and nothing else: any argument is refused (status 2)."""
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    return parser.parse_args(argv)


def main():
    parse_arguments()
    default_uptime = ["--days", "1", "--hours", "2", "--minutes", "3", "--seconds", "4"]
    icons = os.path.join(ROOT, "imagesets", "icons")
    render_face(icons, os.path.join(HERE, "face-default.png"), *default_uptime)
    render_face(icons, os.path.join(HERE, "face-leading-zeros.png"), *default_uptime,
                "--leading-zeros")

    rows = [(s, z) for s in SETS for z in (False, True)]
    width = MARGIN * 2 + ROW_LABEL + len(TINTS) * 128 + (len(TINTS) - 1) * GAP
    height = MARGIN * 2 + HEADER + len(rows) * 128 + (len(rows) - 1) * GAP
    gallery = Image.new("RGBA", (width, height), (255, 255, 255, 255))
    draw = ImageDraw.Draw(gallery)
    label, small = font(14, bold=True), font(12)
    for column, (_, name) in enumerate(TINTS):
        x = MARGIN + ROW_LABEL + column * (128 + GAP)
        draw.text((x + 64, MARGIN + HEADER // 2), name, font=small, fill=MUTED, anchor="mm")
    with tempfile.TemporaryDirectory() as scratch:
        for row, (image_set, zeros) in enumerate(rows):
            y = MARGIN + HEADER + row * (128 + GAP)
            draw.text((MARGIN, y + 52), image_set, font=label, fill=TEXT)
            draw.text((MARGIN, y + 72), "leading zeros" if zeros else "no leading zeros",
                      font=small, fill=MUTED)
            for column, (colour, _) in enumerate(TINTS):
                options = GALLERY_UPTIME + ["--color", colour] + (["--leading-zeros"] if zeros else [])
                face = render_face(os.path.join(ROOT, "imagesets", image_set),
                                   os.path.join(scratch, f"{row}-{column}.png"), *options)
                gallery.alpha_composite(face, (MARGIN + ROW_LABEL + column * (128 + GAP), y))
    gallery.convert("RGB").save(os.path.join(HERE, "gallery.png"), optimize=True)


if __name__ == "__main__":
    sys.exit(main())
