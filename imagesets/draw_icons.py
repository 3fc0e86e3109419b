#!/usr/bin/python3
"""Draws the default image set, imagesets/icons: ten digits, a gloss and a background.

Everything is drawn here from lines, arcs and gradients (no font files), at eight times
the final size and scaled down, so edges come out anti-aliased.

    /usr/bin/python3 imagesets/draw_icons.py [output folder]

The face shows each digit at half the picture's size, at places 16 and 15 pixels apart
in two rows 40 pixels apart: a 28 x 44 digit becomes 14 x 22 there.
"""

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from drawing import (set_folder, write_set, SUPER, arc, label, layer, line, ring, rounded_mask, stroke_polyline,
                     vertical_gradient, white_picture)

# ---- digits ----

DIGIT_W, DIGIT_H = 28, 44
STROKE = 5.5  # pixels of the final picture
MARGIN_X, MARGIN_Y = 3.5, 3.5  # room for half a stroke and a little air


def to_px(u, v):
    """Unit box (0..1, y down) to supersampled pixels of the stroke's centre line."""
    x = MARGIN_X + u * (DIGIT_W - 2 * MARGIN_X)
    y = MARGIN_Y + v * (DIGIT_H - 2 * MARGIN_Y)
    return x * SUPER, y * SUPER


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


def draw_digit(digit):
    mask = Image.new("L", (DIGIT_W * SUPER, DIGIT_H * SUPER), 0)
    draw = ImageDraw.Draw(mask)
    for stroke in DIGITS[digit]:
        stroke_polyline(draw, [to_px(u, v) for u, v in stroke], STROKE * SUPER)
    return white_picture(mask.resize((DIGIT_W, DIGIT_H), Image.BOX))


# ---- background and gloss ----

SIZE = 128
TILE = (3, 2, 124, 123)  # left, top, right, bottom of the rounded tile
TILE_RADIUS = 22
PANEL = (16, 33, 111, 110)  # the recessed display behind the digits
PANEL_RADIUS = 9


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
    write_set(set_folder(__doc__, "icons"), draw_digit, draw_background, draw_gloss)


if __name__ == "__main__":
    main()
