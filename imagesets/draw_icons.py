#!/usr/bin/python3
"""Draws the default image set, imagesets/icons: ten digits, a gloss and a background.

Everything is drawn here from lines, arcs and gradients (no font files), at eight times
the final size and scaled down, so edges come out anti-aliased.

    /usr/bin/python3 imagesets/draw_icons.py [output folder]

The face shows each digit at half the picture's size, at places 16 and 15 pixels apart
in two rows 40 pixels apart: a 28 x 44 digit becomes 14 x 22 there.
"""
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SUPER = 8  # drawing scale before the final reduction

# ---- digits ----

DIGIT_W, DIGIT_H = 28, 44
STROKE = 5.5  # pixels of the final picture
MARGIN_X, MARGIN_Y = 3.5, 3.5  # room for half a stroke and a little air


def to_px(u, v):
    """Unit box (0..1, y down) to supersampled pixels of the stroke's centre line."""
    x = MARGIN_X + u * (DIGIT_W - 2 * MARGIN_X)
    y = MARGIN_Y + v * (DIGIT_H - 2 * MARGIN_Y)
    return x * SUPER, y * SUPER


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


# Each digit is a list of strokes; a stroke is a polyline in unit coordinates.
DIGITS = {
    0: [arc(0.5, 0.5, 0.5, 0.5, 0, 360)],
    1: [line((0.22, 0.2), (0.6, 0.0), (0.6, 1.0))],
    2: [arc(0.5, 0.27, 0.5, 0.27, 195, 385) + line((0.0, 1.0), (1.0, 1.0))],
    3: [arc(0.48, 0.245, 0.44, 0.245, 205, 450) + arc(0.5, 0.745, 0.5, 0.255, 270, 515)],
    4: [line((0.74, 1.0), (0.74, 0.0), (0.0, 0.68), (1.0, 0.68))],
    5: [line((0.94, 0.0), (0.12, 0.0), (0.05, 0.47)) + arc(0.5, 0.68, 0.5, 0.32, 220, 510)],
    6: [arc(0.5, 0.68, 0.5, 0.32, 0, 360), arc(1.08, 0.68, 1.08, 0.68, 252, 180)],
    7: [line((0.0, 0.0), (1.0, 0.0), (0.36, 1.0))],
    8: [arc(0.5, 0.235, 0.42, 0.235, 0, 360), arc(0.5, 0.73, 0.5, 0.27, 0, 360)],
}
# A 9 is a 6 turned half a turn.
DIGITS[9] = [[(1 - u, 1 - v) for u, v in stroke] for stroke in DIGITS[6]]


def stroke_polyline(draw, points, width):
    """A thick polyline with round joins and caps."""
    px = [to_px(u, v) for u, v in points]
    r = width / 2
    for a, b in zip(px, px[1:]):
        draw.line([a, b], fill=255, width=int(round(width)))
    for x, y in px:
        draw.ellipse([x - r, y - r, x + r, y + r], fill=255)


def draw_digit(digit):
    mask = Image.new("L", (DIGIT_W * SUPER, DIGIT_H * SUPER), 0)
    draw = ImageDraw.Draw(mask)
    for stroke in DIGITS[digit]:
        stroke_polyline(draw, stroke, STROKE * SUPER)
    mask = mask.resize((DIGIT_W, DIGIT_H), Image.BOX)
    # White everywhere; the shape is all in the alpha, so the tint colours it fully.
    picture = Image.new("RGBA", (DIGIT_W, DIGIT_H), (255, 255, 255, 0))
    picture.putalpha(mask)
    return picture


# ---- background and gloss ----

SIZE = 128
TILE = (3, 2, 124, 123)  # left, top, right, bottom of the rounded tile
TILE_RADIUS = 22
PANEL = (16, 33, 111, 110)  # the recessed display behind the digits
PANEL_RADIUS = 9


def rounded_mask(box, radius, size=SIZE):
    """Anti-aliased mask of a rounded rectangle, in final pixels."""
    big = Image.new("L", (size * SUPER, size * SUPER), 0)
    l, t, r, b = (c * SUPER for c in box)
    ImageDraw.Draw(big).rounded_rectangle([l, t, r, b], radius * SUPER, fill=255)
    return big.resize((size, size), Image.BOX)


def vertical_gradient(top, bottom, size=SIZE):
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


# Tiny capital letters, 3 x 5, for the group labels under the digits.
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
    widths = [len(LETTERS[c][0]) for c in text]
    total = sum(widths) + len(text) - 1
    x = round(centre_x - total / 2)
    for c, w in zip(text, widths):
        for row, bits in enumerate(LETTERS[c]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    image.putpixel((x + col, top + row), colour)
        x += w + 1


def draw_background():
    image = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    tile = rounded_mask(TILE, TILE_RADIUS)

    # A soft shadow under the tile, so it stands off the dock.
    shadow = Image.new("L", (SIZE, SIZE), 0)
    shadow.paste(tile, (0, 2))
    shadow = shadow.filter(ImageFilter.GaussianBlur(2.2))
    image.alpha_composite(layer((0, 0, 0, 110), shadow))

    # The tile: cool light grey, lighter at the top, with a dark rim and a light inner edge.
    body = vertical_gradient((246, 248, 250, 255), (200, 207, 215, 255))
    body.putalpha(tile)
    image.alpha_composite(body)
    image.alpha_composite(layer((70, 80, 92, 255), ring(TILE, TILE_RADIUS, 1.2)))
    l, t, r, b = TILE
    image.alpha_composite(
        layer((255, 255, 255, 150), ring((l + 1.2, t + 1.2, r - 1.2, b - 1.2), TILE_RADIUS - 1.2, 1)))

    # The display: a pale, slightly green panel set into the tile.
    panel = rounded_mask(PANEL, PANEL_RADIUS)
    face = vertical_gradient((226, 233, 214, 255), (236, 241, 226, 255))
    face.putalpha(panel)
    image.alpha_composite(face)
    # Recessed: a darker band along its top and sides fading inwards, a light lip below.
    pl, pt, pr, pb = PANEL
    inner = rounded_mask((pl, pt + 2.5, pr, pb + 2.5), PANEL_RADIUS)
    shade = ImageChops.subtract(panel, inner).filter(ImageFilter.GaussianBlur(1.0))
    image.alpha_composite(layer((60, 72, 50, 120), ImageChops.multiply(shade, panel)))
    image.alpha_composite(layer((88, 100, 80, 255), ring(PANEL, PANEL_RADIUS, 1)))
    lip = ImageChops.subtract(rounded_mask((pl, pt + 1, pr, pb + 1), PANEL_RADIUS), panel)
    image.alpha_composite(layer((255, 255, 255, 200), lip))

    # Between the rows, a faint rule; under each group, its name.
    draw = ImageDraw.Draw(image)
    draw.line([(24, 71), (103, 71)], fill=(120, 134, 108, 90))
    ink = (104, 118, 92, 255)
    label(image, "DAYS", 46, 62, ink)
    label(image, "HRS", 90, 62, ink)
    label(image, "MIN", 46, 102, ink)
    label(image, "SEC", 90, 102, ink)
    return image


def draw_gloss():
    """White light from above: strongest at the top edge of the tile, gone by its middle,
    with a soft curved lower edge; kept faint, since it lies over the digits."""
    sheen = Image.new("L", (SIZE * SUPER, SIZE * SUPER), 0)
    d = ImageDraw.Draw(sheen)
    # A wide ellipse whose lower arc makes the sheen's edge.
    d.ellipse([-40 * SUPER, -92 * SUPER, 168 * SUPER, 56 * SUPER], fill=255)
    sheen = sheen.resize((SIZE, SIZE), Image.BOX).filter(ImageFilter.GaussianBlur(1.5))
    fade = Image.new("L", (SIZE, SIZE))
    for y in range(SIZE):
        fade.paste(max(0, round(72 * (1 - y / 58))), (0, y, SIZE, y + 1))
    alpha = ImageChops.multiply(ImageChops.multiply(sheen, fade), rounded_mask(TILE, TILE_RADIUS))
    gloss = Image.new("RGBA", (SIZE, SIZE), (255, 255, 255, 0))
    gloss.putalpha(alpha)
    return gloss


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "icons")
    os.makedirs(out, exist_ok=True)
    for digit in range(10):
        draw_digit(digit).save(os.path.join(out, f"{digit}.png"), optimize=True)
    draw_background().save(os.path.join(out, "background.png"), optimize=True)
    draw_gloss().save(os.path.join(out, "gloss.png"), optimize=True)


if __name__ == "__main__":
    main()
