#!/usr/bin/python3
"""Draws docs/imageset-from-font.png: image sets made by scripts/make-imageset.sh from
DejaVu Sans Bold (Debian's fonts-dejavu-core), one per background style, each shown by
its digits and by the preview of an item's face that the command writes.

    /usr/bin/python3 docs/draw_font_sets.py
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

from doc_pictures import MUTED, ROOT, TEXT, checker, font

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
STYLES = [
    ("tile", [], []),
    ("paper", ["--no-gloss"], ["--color", "6E2A12"]),
    ("framed", ["--digit-height", "64"], ["--color", "000080"]),
]
MARGIN, GAP, CAPTION = 16, 28, 64






def main():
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
            caption = [f"--background {style}", " ".join(options) or "(the other options as by default)"]
            faces.append((Image.open(preview).convert("RGBA"), digits, caption))

    column = 128 * 2
    dw, dh = faces[0][1][0].size
    strip_h = max(d[0].size[1] for _, d, _ in faces)
    width = MARGIN * 2 + len(faces) * column + (len(faces) - 1) * GAP
    height = MARGIN * 2 + column + 12 + strip_h + CAPTION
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
        size = f"{digits[0].size[0]} x {digits[0].size[1]} digits"
        draw.text((x, y + strip_h + 6), caption[0], font=font(13, bold=True), fill=TEXT)
        draw.text((x, y + strip_h + 24), caption[1], font=font(13, bold=True), fill=TEXT)
        draw.text((x, y + strip_h + 42), size, font=font(12), fill=MUTED)
    image.convert("RGB").save(os.path.join(HERE, "imageset-from-font.png"), optimize=True)


if __name__ == "__main__":
    sys.exit(main())
