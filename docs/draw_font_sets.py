#!/usr/bin/python3
"""Draws docs/imageset-from-font.png: image sets made by scripts/make-imageset.sh from
DejaVu Sans Bold (Debian's fonts-dejavu-core), one per background style, each shown by
its digits and by the preview of an item's face that the command writes. Under each
stand the command's options that made it (the font and the output paths aside): the
set's own, then the face options that shaped its preview.

    /usr/bin/python3 docs/draw_font_sets.py
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

from doc_pictures import MUTED, ROOT, TEXT, TITLE_SIZE, checker, font

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# Each set: its background, its other options, and the preview's face options (the
# title at the size Wine draws whole).
STYLES = [
    ("tile", [], ["--size", TITLE_SIZE]),
    ("paper", ["--no-gloss"], ["--size", TITLE_SIZE, "--color", "6E2A12"]),
    ("framed", ["--digit-height", "64"], ["--size", TITLE_SIZE, "--color", "000080"]),
]
LINE = 18
MARGIN, GAP = 16, 28


def pairs(options):
    """Options as the command line has them, each with its value: one text apiece."""
    out = []
    for option in options:
        if option.startswith("--") or not out:
            out.append(option)
        else:
            out[-1] += " " + option
    return out


def parse_arguments(argv=None):
    """--help (this text, status 0) and nothing else: any argument is refused (status 2)."""
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    return parser.parse_args(argv)


def main():
    parse_arguments()
    faces = []
    with tempfile.TemporaryDirectory() as scratch:
        for style, options, face_options in STYLES:
            out = os.path.join(scratch, style)
            preview = os.path.join(scratch, f"{style}.png")
            subprocess.run(["bash", os.path.join(ROOT, "scripts", "make-imageset.sh"),
                            "--font", FONT, "--out", out, "--background", style,
                            "--preview", preview] + options + face_options,
                           check=True, stdout=subprocess.DEVNULL)
            digits = [Image.open(os.path.join(out, f"{d}.png")).convert("RGBA") for d in range(10)]
            # One option and its value a line, so a caption fits its column.
            set_options = [f"--background {style}"] + pairs(options)
            caption = set_options + pairs(face_options)
            faces.append((Image.open(preview).convert("RGBA"), digits, caption))

    column = 128 * 2
    dw, dh = faces[0][1][0].size
    strip_h = max(d[0].size[1] for _, d, _ in faces)
    caption_h = (max(len(c) for _, _, c in faces) + 1) * LINE + 6
    width = MARGIN * 2 + len(faces) * column + (len(faces) - 1) * GAP
    height = MARGIN * 2 + column + 12 + strip_h + caption_h
    image = Image.new("RGBA", (width, height), (255, 255, 255, 255))
    draw = ImageDraw.Draw(image)
    for i, (face, digits, caption) in enumerate(faces):
        x = MARGIN + i * (column + GAP)
        image.alpha_composite(face.resize((column, column), Image.LANCZOS), (x, MARGIN))
        # The ten white digit pictures over a checker, so their shape shows.
        y = MARGIN + column + 12
        w = digits[0].size[0]
        strip = checker(len(digits) * w, digits[0].size[1], 4)
        for d, picture in enumerate(digits):
            strip.alpha_composite(picture, (d * w, 0))
        scale = min(1.0, column / strip.size[0])
        strip = strip.resize((round(strip.size[0] * scale), round(strip.size[1] * scale)), Image.LANCZOS)
        image.alpha_composite(strip, (x + (column - strip.size[0]) // 2, y))
        size = f"{digits[0].size[0]} x {digits[0].size[1]} digits; the rest as by default"
        for line, text in enumerate(caption):
            draw.text((x, y + strip_h + 6 + line * LINE), text, font=font(13, bold=True), fill=TEXT)
        draw.text((x, y + strip_h + 6 + len(caption) * LINE), size, font=font(12), fill=MUTED)
    image.convert("RGB").save(os.path.join(HERE, "imageset-from-font.png"), optimize=True)


if __name__ == "__main__":
    sys.exit(main())
