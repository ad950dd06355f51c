#!/usr/bin/python3
"""Draws the icon's PNG sizes from the shapes of kalpora.svg (Pillow; run after changing it):
    packaging/icons/make-icons.py
writes hicolor/<N>x<N>/apps/kalpora.png beside this script."""
import os

from PIL import Image, ImageDraw

BLUE = (0x2B, 0x6D, 0xF8, 255)
FOLD = (0xA9, 0xC4, 0xFC, 255)
WHITE = (255, 255, 255, 255)
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
SUPERSAMPLE = 8


def draw(size):
    scale = size * SUPERSAMPLE / 64.0
    big = Image.new("RGBA", (size * SUPERSAMPLE,) * 2, (0, 0, 0, 0))
    pen = ImageDraw.Draw(big)

    def pts(*xy):
        return [(x * scale, y * scale) for x, y in zip(xy[::2], xy[1::2])]

    pen.rounded_rectangle([2 * scale, 2 * scale, 62 * scale - 1, 62 * scale - 1],
                          radius=11 * scale, fill=BLUE)
    pen.polygon(pts(15, 12, 34, 12, 46, 24, 46, 54, 15, 54), fill=WHITE)
    pen.polygon(pts(34, 12, 34, 24, 46, 24), fill=FOLD)
    for x, y, w in ((21, 29, 19), (21, 36, 19), (21, 43, 12)):
        pen.rectangle([x * scale, y * scale, (x + w) * scale - 1, (y + 3) * scale - 1], fill=BLUE)
    return big.resize((size, size), Image.LANCZOS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        folder = os.path.join(here, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        draw(size).save(os.path.join(folder, "kalpora.png"), optimize=True)


if __name__ == "__main__":
    main()
