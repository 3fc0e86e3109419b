#!/usr/bin/python3
"""Checks that a picture from the screenshot tool shows what it must, so a capture taken
before the window had painted fails rather than landing in docs/.

    /usr/bin/python3 tools/screenshot/check_picture.py PICTURE.png PARTS

PARTS is what the tool printed, one part a line, in the picture's pixels:

    emblem NAME LEFT TOP WIDTH HEIGHT    the About emblem: its green on its near-white ground
    text NAME LEFT TOP WIDTH HEIGHT N    at least N lines of text (a list's entries, a
                                         field's text)

A missing PARTS line is a fault too: a picture that promises nothing proves nothing.
Exit status 0 when every part shows, 1 when one does not, 2 for a bad command line.
"""
import argparse
import sys

from PIL import Image

# The emblem (resources/draw_emblem.py) is a green mark on a ground of 250 and above; the
# dialog around it is a lighter grey than that under Wine's theme, so only the emblem
# gives both. Its picture is about a sixth green and half ground.
GREEN_SHARE = 0.05
GROUND_SHARE = 0.20
# A row holds text when enough of its pixels stand out from the row's own commonest
# colour (the ground, or the selection's); a line of text is a run of such rows.
INSET = 3           # a frame or focus rectangle at the edge is left out
INK_DISTANCE = 96   # sum of channel differences from the ground
INK_PIXELS = 2
LINE_ROWS = 4


def is_green(p):
    r, g, b = p[:3]
    return g > r + 40 and g > b + 40


def is_ground(p):
    return min(p[:3]) >= 250


def crop(image, left, top, width, height, inset=0):
    box = (max(0, left + inset), max(0, top + inset),
           min(image.width, left + width - inset), min(image.height, top + height - inset))
    if box[2] <= box[0] or box[3] <= box[1]:
        return None
    return image.crop(box)


def check_emblem(image, left, top, width, height):
    part = crop(image, left, top, width, height)
    if part is None:
        return "its place lies outside the picture"
    pixels = list(part.getdata())
    green = sum(map(is_green, pixels)) / len(pixels)
    ground = sum(map(is_ground, pixels)) / len(pixels)
    if green < GREEN_SHARE or ground < GROUND_SHARE:
        return (f"{green:.0%} green (needs {GREEN_SHARE:.0%}) and {ground:.0%} near-white "
                f"ground (needs {GROUND_SHARE:.0%}) in its place")
    return None


def text_lines(part):
    lines, run = 0, 0
    for y in range(part.height):
        row = [part.getpixel((x, y))[:3] for x in range(part.width)]
        ground = max(set(row), key=row.count)
        ink = sum(1 for p in row if sum(abs(a - b) for a, b in zip(p, ground)) >= INK_DISTANCE)
        if ink >= INK_PIXELS:
            run += 1
        else:
            if run >= LINE_ROWS:
                lines += 1
            run = 0
    return lines + (1 if run >= LINE_ROWS else 0)


def check_text(image, left, top, width, height, count):
    part = crop(image, left, top, width, height, INSET)
    if part is None:
        return "its place lies outside the picture"
    lines = text_lines(part)
    if lines < count:
        return f"{lines} lines of text where it must show {count}"
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("picture", help="the tool's picture (PNG)")
    parser.add_argument("parts", help="the file of what the tool printed")
    arguments = parser.parse_args(argv[1:])
    picture, parts_file = arguments.picture, arguments.parts
    # An input that cannot be read is a command line that cannot be followed: one line.
    try:
        image = Image.open(picture).convert("RGB")
    except OSError as e:
        print(f"check-picture: {picture}: not a picture that can be read ({e.strerror or e})",
              file=sys.stderr)
        return 2
    try:
        with open(parts_file, encoding="ascii", errors="replace") as f:
            parts = [line.split() for line in f if line.split()]
    except OSError as e:
        print(f"check-picture: {parts_file}: cannot be read ({e.strerror or e})", file=sys.stderr)
        return 2
    checks = {"emblem": (check_emblem, 4), "text": (check_text, 5)}
    faults = []
    for part in parts:
        kind = part[0]
        if kind not in checks or len(part) != 2 + checks[kind][1]:
            continue  # another line the tool printed
        check, arity = checks[kind]
        name = part[1]
        fault = check(image, *map(int, part[2:2 + arity]))
        if fault:
            faults.append(f"{name} does not show: {fault}")
        else:
            print(f"check-picture: {picture}: {name} shows")
    if not any(p[0] in checks for p in parts):
        faults.append("the tool named nothing the picture must show")
    for fault in faults:
        print(f"check-picture: {picture}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
