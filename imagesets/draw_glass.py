#!/usr/bin/python3
"""Draws the image set imagesets/glass: tall seven-segment digits on a pale frosted
display, set in a frame of dark smoked glass.

    /usr/bin/python3 imagesets/draw_glass.py [output folder]

The digits are as large as the face allows: 30 x 68 pictures, drawn 15 x 34 at their
places, which are 15 pixels apart in the hours and seconds and whose rows are 40 apart.
A new item draws its digits black, so the display behind them is light; the unlit
segments of every place show faintly on it, as on a real display, so the places that
leading zeros leave empty still read as part of the clock.
"""
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from drawing import (set_folder, write_set, FACE, SUPER, arc, face_places, layer, line, ring, rounded_mask, stroke_polyline,
                     vertical_gradient, white_picture)

# ---- digits ----

DIGIT_W, DIGIT_H = 30, 68
BOX = (3.2, 2.0, 26.8, 66.0)  # left, top, right, bottom of the segments' outer edges
THICK = 6.6  # a segment's thickness, in pixels of the picture
GAP = 0.9  # between the ends of neighbouring segments
SLANT = 0.045  # the lean: x moves right by this much per pixel upwards

#  aaa
# f   b
#  ggg
# e   c
#  ddd
SEGMENTS = {
    0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg",
    5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg", 9: "abcdfg",
}


def segment_polygons(box=BOX, thick=THICK, gap=GAP, slant=SLANT, height=DIGIT_H):
    """Each segment as a hexagon with pointed ends, in pixels of the picture."""
    l, t, r, b = box
    h = thick / 2
    mid = (t + b) / 2
    left, right = l + h, r - h  # centre lines of the upright segments
    top, bottom = t + h, b - h  # centre lines of the flat ones

    def flat(y):
        x0, x1 = left + gap, right - gap
        return [(x0, y), (x0 + h, y - h), (x1 - h, y - h), (x1, y), (x1 - h, y + h), (x0 + h, y + h)]

    def upright(x, y0, y1):
        y0, y1 = y0 + gap, y1 - gap
        return [(x, y0), (x + h, y0 + h), (x + h, y1 - h), (x, y1), (x - h, y1 - h), (x - h, y0 + h)]

    shapes = {
        "a": flat(top), "g": flat(mid), "d": flat(bottom),
        "f": upright(left, top, mid), "b": upright(right, top, mid),
        "e": upright(left, mid, bottom), "c": upright(right, mid, bottom),
    }
    lean = lambda x, y: (x + slant * (height / 2 - y), y)
    return {k: [lean(x, y) for x, y in pts] for k, pts in shapes.items()}


def segments_mask(names, scale=1.0):
    """Anti-aliased mask of the named segments, for a picture `scale` times the digit's."""
    w, h = round(DIGIT_W * scale), round(DIGIT_H * scale)
    big = Image.new("L", (w * SUPER, h * SUPER), 0)
    draw = ImageDraw.Draw(big)
    for name, points in segment_polygons().items():
        if name in names:
            draw.polygon([(x * scale * SUPER, y * scale * SUPER) for x, y in points], fill=255)
    return big.resize((w, h), Image.BOX)


def draw_digit(digit):
    return white_picture(segments_mask(SEGMENTS[digit]))


# ---- background and gloss ----

# Where the docklet draws the digits: days and hours in the upper row, minutes and
# seconds in the lower.
PLACES = face_places()

FRAME = (2, 2, 125, 125)  # the smoked glass
FRAME_RADIUS = 16
PANEL = (10, 13, 117, 116)  # the frosted display, which holds the title and the digits
PANEL_RADIUS = 8

INK = (70, 80, 88)  # what the background writes on the display itself
GHOST = (60, 74, 84, 30)  # the unlit segments
MARK_STROKE = 1.2


def frost(box, seed=11):
    """A fine grain of light and shade, fixed by the seed, so the display looks frosted."""
    rng = random.Random(seed)
    grain = Image.new("L", (FACE, FACE), 128)
    l, t, r, b = box
    for y in range(t, b + 1):
        for x in range(l, r + 1):
            grain.putpixel((x, y), 128 + round(rng.gauss(0, 5)))
    return grain.filter(ImageFilter.GaussianBlur(0.6))


def draw_background():
    image = Image.new("RGBA", (FACE, FACE), (0, 0, 0, 0))
    frame = rounded_mask(FRAME, FRAME_RADIUS)

    # A soft shadow below the frame, so it stands off the dock.
    shadow = Image.new("L", (FACE, FACE), 0)
    shadow.paste(frame, (0, 2))
    image.alpha_composite(layer((0, 0, 0, 120), shadow.filter(ImageFilter.GaussianBlur(1.8))))

    # Smoked glass: blue-black, a little lighter at the top, with a cool light edge
    # where it catches the light and a dark outline.
    glass = vertical_gradient((62, 72, 86, 255), (16, 19, 25, 255))
    glass.putalpha(frame)
    image.alpha_composite(glass)
    image.alpha_composite(layer((8, 10, 14, 255), ring(FRAME, FRAME_RADIUS, 1)))
    l, t, r, b = FRAME
    inner_edge = ring((l + 1, t + 1, r - 1, b - 1), FRAME_RADIUS - 1, 1)
    top_half = Image.new("L", (FACE, FACE), 0)
    for y in range(FACE):
        top_half.paste(max(0, 200 - 3 * y), (0, y, FACE, y + 1))
    image.alpha_composite(layer((190, 210, 230, 255), ImageChops.multiply(inner_edge, top_half)))

    # The display: pale, cool, frosted; darker towards the bottom, and set into the glass
    # with a shade along its top edge and a lit lip below.
    panel = rounded_mask(PANEL, PANEL_RADIUS)
    display = vertical_gradient((232, 239, 242, 255), (206, 217, 223, 255))
    grain = frost(PANEL)
    frosted = [ImageChops.add(c, grain, 1.0, -128) for c in display.split()[:3]]
    display = Image.merge("RGBA", frosted + [panel])
    image.alpha_composite(display)
    pl, pt, pr, pb = PANEL
    lower = rounded_mask((pl, pt + 2, pr, pb + 2), PANEL_RADIUS)
    shade = ImageChops.subtract(panel, lower).filter(ImageFilter.GaussianBlur(0.9))
    image.alpha_composite(layer((20, 30, 40, 110), ImageChops.multiply(shade, panel)))
    image.alpha_composite(layer((24, 30, 36, 255), ring(PANEL, PANEL_RADIUS, 0.8)))
    lip = ImageChops.subtract(rounded_mask((pl, pt + 1, pr, pb + 1), PANEL_RADIUS), panel)
    image.alpha_composite(layer((150, 170, 190, 160), lip))

    # The unlit segments at every place, exactly where the digits land (half size).
    ghost = segments_mask("abcdefg", scale=0.5)
    for x, y in PLACES:
        cell = Image.new("L", (FACE, FACE), 0)
        cell.paste(ghost, (x, y))
        image.alpha_composite(layer(GHOST, cell))

    # Marks between the groups: a "d" after the days and an "h" after the hours, and
    # the colon between minutes and seconds. Face pixels, drawn supersampled.
    marks = Image.new("L", (FACE * SUPER, FACE * SUPER), 0)
    draw = ImageDraw.Draw(marks)
    big = lambda points: [(x * SUPER, y * SUPER) for x, y in points]
    pen = MARK_STROKE * SUPER
    # d: a round bowl, 5 high, with its stem up the right to 8 above the baseline.
    x, base = 70.2, 69.0
    stroke_polyline(draw, big(arc(x + 1.6, base - 2.1, 1.5, 2.0, 0, 360)), pen)
    stroke_polyline(draw, big(line((x + 3.1, base - 8.0), (x + 3.1, base))), pen)
    # h: a stem, and an arch down to the baseline.
    x = 106.2
    stroke_polyline(draw, big(line((x, base - 8.0), (x, base))), pen)
    stroke_polyline(draw, big(arc(x + 1.5, base - 3.0, 1.5, 1.5, 180, 360) +
                              line((x + 3.0, base - 3.0), (x + 3.0, base))), pen)
    for cx, cy in ((68.6, 88.0), (67.8, 100.0)):  # the colon leans like the digits
        r = 1.5
        draw.ellipse(big([(cx - r, cy - r), (cx + r, cy + r)]), fill=255)
    marks = marks.resize((FACE, FACE), Image.BOX)
    image.alpha_composite(layer(INK + (235,), marks))
    return image


def draw_gloss():
    """A broad reflection falling from the top left across the glass, strongest on the
    frame and kept faint over the display, where it lies on the digits."""
    band = Image.new("L", (FACE * SUPER, FACE * SUPER), 0)
    d = ImageDraw.Draw(band)
    s = SUPER
    d.polygon([(-10 * s, -10 * s), (92 * s, -10 * s), (-10 * s, 84 * s)], fill=255)
    band = band.resize((FACE, FACE), Image.BOX).filter(ImageFilter.GaussianBlur(2.5))
    fade = Image.new("L", (FACE, FACE))
    for y in range(FACE):
        for x in range(FACE):
            fade.putpixel((x, y), max(0, round(110 - 0.8 * (x + y))))
    alpha = ImageChops.multiply(band, fade)
    # Less over the display than over the frame.
    display = rounded_mask(PANEL, PANEL_RADIUS).point(lambda a: 255 - a * 45 // 100)
    alpha = ImageChops.multiply(alpha, display)
    alpha = ImageChops.multiply(alpha, rounded_mask(FRAME, FRAME_RADIUS))
    gloss = Image.new("RGBA", (FACE, FACE), (255, 255, 255, 0))
    gloss.putalpha(alpha)
    return gloss


def main():
    write_set(set_folder(__doc__, "glass"), draw_digit, draw_background, draw_gloss)


if __name__ == "__main__":
    main()
