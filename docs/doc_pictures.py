"""What the scripts that draw the README's pictures share: the caption font, the
checkerboard that shows transparency, and a face drawn by the docklet's own code under
Wine (scripts/render-face.sh) at the smallest title size Wine draws whole."""
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXT, MUTED = (30, 34, 40), (96, 104, 112)
# Wine fills the title's glyph path without anti-aliasing, though the face asks for it,
# so at small sizes whole strokes fall between pixels: at the default 8 "Uptime" reads
# "Jp.me", and at 9 to 11 the "m" or "t" still breaks. At 12 every letter is whole.
TITLE_SIZE = "12"


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    for folder in ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def checker(w, h, cell):
    image = Image.new("RGBA", (w, h), (122, 128, 138, 255))
    d = ImageDraw.Draw(image)
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            if (x // cell + y // cell) % 2:
                d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=(92, 98, 108, 255))
    return image


def render_face(image_set, out, *options):
    """The face of `image_set` (a folder) over its background, as a dock shows it."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "render-face.sh"), "--set", image_set,
                    "--out", out, "--size", TITLE_SIZE] + list(options), check=True)
    return Image.open(out).convert("RGBA")


if __name__ == "__main__":
    # Helpers, not a program: --help says so (status 0), anything else is refused.
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(__doc__.strip())
        sys.exit(0)
    print(f"{os.path.basename(sys.argv[0])}: imported by the programs that draw the "
          "pictures in docs/ (draw_faces.py, draw_font_sets.py, draw_imageset_format.py), "
          "not run", file=sys.stderr)
    sys.exit(2)
