#!/usr/bin/python3
"""tools/screenshot/check_picture.py against pictures made here: each part it is told
of must be found when it is drawn and reported missing when the capture is blank
(the dialog's own grey where the emblem should be, an empty list field, a menu whose
entries did not paint). Exit status 0 when every case gives the expected outcome."""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "screenshot", "check_picture.py")
DIALOG_GREY = (245, 245, 245)   # Wine's dialog face, lighter than nothing but the emblem
FONT = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11)


def about(with_emblem):
    image = Image.new("RGB", (278, 144), DIALOG_GREY)
    if with_emblem:
        image.paste(Image.open(os.path.join(ROOT, "resources", "emblem.bmp")).convert("RGB"), (12, 32))
    return image, "emblem emblem 12 32 96 96\n"


def field(text):
    image = Image.new("RGB", (356, 373), DIALOG_GREY)
    draw = ImageDraw.Draw(image)
    draw.rectangle([89, 83, 89 + 229, 83 + 16], fill=(255, 255, 255))
    if text:
        draw.text((94, 85), text, font=FONT, fill=(0, 0, 0))
    return image, "text image-set-list 89 83 230 17 1\n"


def menu(lines):
    image = Image.new("RGB", (192, 160), DIALOG_GREY)
    draw = ImageDraw.Draw(image)
    for i in range(lines):
        draw.text((20, 6 + i * 18), f"Entry {i + 1}", font=FONT, fill=(0, 0, 0))
    return image, "text menu-entries 0 0 192 160 8\n"


CASES = [
    ("the emblem painted", about(True), 0),
    ("the emblem's frame empty", about(False), 1),
    ("a list entry shown", field("icons"), 0),
    ("a list field left blank", field(None), 1),
    ("all eight menu entries", menu(8), 0),
    ("three of eight menu entries", menu(3), 1),
    ("nothing named to look for", (about(True)[0], "screenshot: saved\n"), 1),
]


def parse_arguments(argv=None):
    """--help (this text, status 0) and nothing else: any argument is refused (status 2)."""
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    return parser.parse_args(argv)


def main():
    parse_arguments()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, (image, parts), expected in CASES:
            picture = os.path.join(scratch, "picture.png")
            parts_file = os.path.join(scratch, "parts")
            image.save(picture)
            with open(parts_file, "w") as f:
                f.write(parts)
            status = subprocess.run(["/usr/bin/python3", CHECK, picture, parts_file],
                                    capture_output=True).returncode
            if status != expected:
                print(f"FAIL: {name}: status {status}, expected {expected}")
                failures += 1
    print("check-picture: all cases passed" if not failures else f"check-picture: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
