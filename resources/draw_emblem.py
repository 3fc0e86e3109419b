#!/usr/bin/python3
"""Draws the docklet's emblem, the picture of its About dialog.

A green medallion bearing an eye, set over a blue-grey folding fan, on the dialog's
near-white. Drawn at four times the size and reduced, so every edge is smooth.

    /usr/bin/python3 resources/draw_emblem.py [FILE.bmp] [--png preview.png]

Writes a 96 x 96, 24-bit, bottom-up BMP, by default to emblem.bmp beside this script
(resources/emblem.bmp, the one the DLL's resources take), wherever it is run from. The header is written here rather than by
PIL so that it holds exactly what the resource needs: no colour table, 3780 pixels
per metre, the image size filled in.
"""
import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZE = 96
SCALE = 4
S = SIZE * SCALE
BACKGROUND = (254, 254, 254)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def circle_mask(cx, cy, r):
    mask = Image.new("L", (S, S), 0)
    ImageDraw.Draw(mask).ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    return mask


def radial_fill(inner, outer, cx, cy, r):
    """A colour that runs from `inner` at (cx, cy) to `outer` at distance r."""
    grad = Image.radial_gradient("L").resize((2 * r, 2 * r), Image.BILINEAR)
    # radial_gradient is 0 at its centre and 255 at radius 128 (and beyond).
    ramp = Image.new("L", (S, S), 255)
    ramp.paste(grad, (cx - r, cy - r))
    a = Image.new("RGB", (S, S), inner)
    b = Image.new("RGB", (S, S), outer)
    return Image.composite(b, a, ramp)


def vertical_fill(top, bottom, y0, y1):
    ramp = Image.new("L", (1, S))
    for y in range(S):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        ramp.putpixel((0, y), int(255 * t))
    ramp = ramp.resize((S, S))
    return Image.composite(Image.new("RGB", (S, S), bottom), Image.new("RGB", (S, S), top), ramp)


def paint(canvas, fill, mask, opacity=1.0):
    """Lays `fill` (an RGB image or a colour) on `canvas` through `mask`."""
    if not isinstance(fill, Image.Image):
        fill = Image.new("RGB", (S, S), fill)
    if opacity < 1.0:
        mask = mask.point(lambda v: int(v * opacity))
    canvas.paste(fill, (0, 0), mask)


def fan(canvas):
    cx, cy = S // 2, 230
    outer = 184
    first, last, blades = 171.0, 369.0, 13
    step = (last - first) / blades

    # The outline zigzags like folded paper: the ribs stand out past the folds between.
    points = [(cx, cy)]
    for i in range(2 * blades + 1):
        a = math.radians(first + step * i / 2.0)
        r = outer if i % 2 == 0 else outer - 14
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    shape = Image.new("L", (S, S), 0)
    ImageDraw.Draw(shape).polygon(points, fill=255)

    # A soft shadow of the whole fan on the paper.
    shadow = ImageChops.offset(shape.filter(ImageFilter.GaussianBlur(10)), 4, 8)
    paint(canvas, (120, 128, 140), shadow, 0.30)

    # Pleats: the two faces of each fold, one towards the light, both paler at the rim.
    light = radial_fill((118, 136, 160), (206, 218, 232), cx, cy, outer)
    dark = radial_fill((62, 76, 98), (118, 134, 158), cx, cy, outer)
    paint(canvas, dark, shape)
    pleats = Image.new("L", (S, S), 0)
    pd = ImageDraw.Draw(pleats)
    for i in range(blades):
        a0 = first + step * i
        pd.pieslice((cx - S, cy - S, cx + S, cy + S), a0, a0 + step * 0.5, fill=255)
    paint(canvas, light, ImageChops.multiply(shape, pleats))

    # Ribs along each fold, a darker band near the rim, and a dark edge.
    ribs = Image.new("L", (S, S), 0)
    rd = ImageDraw.Draw(ribs)
    for i in range(blades + 1):
        a = math.radians(first + step * i)
        rd.line((cx, cy, cx + (outer + 20) * math.cos(a), cy + (outer + 20) * math.sin(a)),
                fill=255, width=3)
    paint(canvas, (48, 60, 80), ImageChops.multiply(shape, ribs), 0.5)

    band = ImageChops.subtract(circle_mask(cx, cy, outer + 20), circle_mask(cx, cy, outer - 34))
    paint(canvas, (56, 70, 94), ImageChops.multiply(shape, band), 0.3)
    edge = shape.filter(ImageFilter.MinFilter(7))
    paint(canvas, (40, 50, 68), ImageChops.subtract(shape, edge), 0.85)


def medallion(canvas):
    cx, cy, r = S // 2, 216, 112

    disc = circle_mask(cx, cy, r)
    shadow = ImageChops.offset(disc.filter(ImageFilter.GaussianBlur(12)), 6, 12)
    paint(canvas, (20, 36, 30), shadow, 0.45)

    # Rim: lit from the upper left, a thin light line inside it.
    paint(canvas, vertical_fill((104, 168, 86), (22, 78, 44), cy - r, cy + r), disc)
    face_r = r - 16
    face = circle_mask(cx, cy, face_r)
    paint(canvas, (18, 64, 36), circle_mask(cx, cy, face_r + 4))
    paint(canvas, radial_fill((132, 198, 104), (36, 116, 62), cx - 30, cy - 36, face_r + 44), face)
    ring = ImageChops.subtract(circle_mask(cx, cy, face_r - 9), circle_mask(cx, cy, face_r - 12))
    paint(canvas, (186, 226, 150), ring, 0.55)

    eye(canvas, cx, cy + 4, face)

    # Gloss over the upper half of the face.
    gloss = Image.new("L", (S, S), 0)
    gd = ImageDraw.Draw(gloss)
    gd.ellipse((cx - 78, cy - 96, cx + 62, cy - 10), fill=255)
    gloss = ImageChops.multiply(gloss.filter(ImageFilter.GaussianBlur(14)), face)
    fade = vertical_fill((255, 255, 255), (0, 0, 0), cy - 96, cy - 6).convert("L")
    paint(canvas, (255, 255, 255), ImageChops.multiply(gloss, fade), 0.42)


def eye(canvas, cx, cy, face):
    half_w, sag = 74, 40
    rr = (half_w * half_w + sag * sag) / (2.0 * sag)  # radius of each lid's arc
    off = rr - sag

    def almond(grow):
        upper = circle_mask(cx, int(cy + off), int(rr + grow))
        lower = circle_mask(cx, int(cy - off), int(rr + grow))
        return ImageChops.multiply(upper, lower)

    outline = almond(9)
    white = almond(0)
    # The mark is carved into the medallion: a dark lining with a faint lit lower edge.
    paint(canvas, (190, 232, 160), ImageChops.offset(outline, 0, 3), 0.5)
    paint(canvas, (14, 48, 28), outline)
    paint(canvas, vertical_fill((214, 222, 196), (252, 250, 236), cy - sag, cy + sag // 2), white)

    iris_r = 33
    iris = ImageChops.multiply(circle_mask(cx, cy, iris_r), white)
    paint(canvas, radial_fill((72, 150, 128), (16, 70, 60), cx - 8, cy - 10, iris_r + 12), iris)
    rim = ImageChops.subtract(circle_mask(cx, cy, iris_r), circle_mask(cx, cy, iris_r - 5))
    paint(canvas, (10, 44, 38), ImageChops.multiply(rim, white), 0.8)
    paint(canvas, (10, 22, 18), circle_mask(cx, cy, 14))
    paint(canvas, (255, 255, 255), circle_mask(cx - 11, cy - 12, 7), 0.95)
    paint(canvas, (255, 255, 255), circle_mask(cx + 9, cy + 8, 3), 0.6)

    # The upper lid casts a little shadow on the eye.
    lid = ImageChops.subtract(white, ImageChops.offset(white, 0, 10))
    paint(canvas, (60, 80, 60), lid.filter(ImageFilter.GaussianBlur(4)), 0.35)


def draw():
    canvas = Image.new("RGB", (S, S), BACKGROUND)
    fan(canvas)
    medallion(canvas)
    return canvas.resize((SIZE, SIZE), Image.LANCZOS)


def bmp_bytes(image):
    width, height = image.size
    row = width * 3
    stride = (row + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up
        for x in range(width):
            r, g, b = image.getpixel((x, y))
            pixels += bytes((b, g, r))
        pixels += b"\0" * (stride - row)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + bytes(pixels)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "emblem.bmp")
    parser.add_argument("out", nargs="?", default=here,
                        help="the BMP (default: emblem.bmp beside this script)")
    parser.add_argument("--png", help="also a preview, four times the size")
    arguments = parser.parse_args(argv)
    out, png = arguments.out, arguments.png
    # The folders are there before anything is drawn: none is made that was not asked for.
    for path in (out, png):
        folder = os.path.dirname(path) if path else ""
        if path and folder and not os.path.isdir(folder):
            parser.exit(2, f"draw-emblem: {path}: the folder {folder} does not exist\n")
    image = draw()
    with open(out, "wb") as f:
        f.write(bmp_bytes(image))
    if png:
        image.resize((SIZE * 4, SIZE * 4), Image.NEAREST).save(png)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
