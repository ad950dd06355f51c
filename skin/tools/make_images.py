#!/usr/bin/python3
"""Draws the skin's images (animations, drop zone, caption glyphs) in the palette of style.qss.

Run from anywhere after changing a colour or a size; the images are committed, so the build does
not need Pillow (Debian package python3-pil):  /usr/bin/python3 skin/tools/make_images.py
"""
import math
import os

from PIL import Image, ImageDraw

SKIN = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BRAND = (43, 109, 248)
TRACK = (220, 228, 242)
WHITE = (255, 255, 255)
SCALE = 4  # drawn large, then reduced: smooth edges without an anti-aliasing renderer


def smooth(size, draw_fn, background=(255, 255, 255, 0)):
    big = Image.new("RGBA", (size[0] * SCALE, size[1] * SCALE), background)
    draw_fn(ImageDraw.Draw(big), SCALE)
    return big.resize(size, Image.LANCZOS)


def blend(a, b, t):
    return tuple(round(a[k] + (b[k] - a[k]) * t) for k in range(3))


def gif_palette():
    """Index 0 is pure white (the transparent one); the rest are the blends anti-aliased edges
    between white, the track and the brand colour produce."""
    colours = [WHITE]
    colours += [blend(WHITE, BRAND, (i + 1) / 40) for i in range(40)]
    colours += [blend(WHITE, TRACK, (i + 1) / 10) for i in range(10)]
    colours += [blend(TRACK, BRAND, (i + 1) / 13) for i in range(13)]
    return colours


def to_palette(rgb, colours, nearest):
    """Exact nearest colours (Pillow's own quantizer approximates and misses pure white)."""
    def index(pixel):
        if pixel not in nearest:
            nearest[pixel] = min(range(len(colours)), key=lambda i: sum(
                (colours[i][k] - pixel[k]) ** 2 for k in range(3)))
        return nearest[pixel]
    out = Image.new("P", rgb.size)
    out.putpalette([c for colour in colours for c in colour])
    out.putdata([index(pixel) for pixel in rgb.getdata()])
    return out


def save_gif(frames, path, delay_ms):
    """GIF has one transparent index and no alpha: frames are flattened onto white (the surface
    colour the animations sit on), share one palette, and its white is transparent."""
    colours = gif_palette()
    nearest = {}
    shared = []
    for frame in frames:
        base = Image.new("RGBA", frame.size, WHITE + (255,))
        base.alpha_composite(frame)
        shared.append(to_palette(base.convert("RGB"), colours, nearest))
    shared[0].save(path, save_all=True, append_images=shared[1:], duration=delay_ms, loop=0,
                   disposal=2, transparency=0, optimize=False)


def spinner(size=40, frames=12):
    def frame(index):
        def draw(d, s):
            w = 4 * s
            box = (w, w, size * s - w, size * s - w)
            d.arc(box, 0, 360, fill=TRACK, width=w)
            start = index * 360 / frames - 90
            d.arc(box, start, start + 100, fill=BRAND, width=w)
        return smooth((size, size), draw)
    save_gif([frame(i) for i in range(frames)], os.path.join(SKIN, "img", "converting.gif"), 70)


def gear_polygon(cx, cy, outer, inner, teeth, angle):
    points = []
    steps = teeth * 4
    for i in range(steps):
        a = angle + 2 * math.pi * i / steps
        r = outer if i % 4 in (1, 2) else inner
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def settings_gear(size=96, frames=16):
    def frame(index):
        angle = 2 * math.pi / 8 * index / frames  # one tooth per loop: seamless
        def draw(d, s):
            c = size * s / 2
            d.polygon(gear_polygon(c, c, 40 * s, 32 * s, 8, angle), fill=BRAND)
            d.ellipse((c - 14 * s, c - 14 * s, c + 14 * s, c + 14 * s), fill=WHITE)
        return smooth((size, size), draw)
    save_gif([frame(i) for i in range(frames)],
             os.path.join(SKIN, "InstallComponentDlg", "settings.gif"), 60)


def drop_zone(width=72, height=72):
    def draw(d, s):
        # a page with a folded corner and an arrow into it
        l, t, r, b = 14 * s, 6 * s, 58 * s, 66 * s
        fold = 14 * s
        d.polygon([(l, t), (r - fold, t), (r, t + fold), (r, b), (l, b)], fill=(236, 242, 255),
                  outline=BRAND, width=3 * s)
        d.line([(r - fold, t), (r - fold, t + fold), (r, t + fold)], fill=BRAND, width=3 * s)
        cx = (l + r) / 2
        d.line([(cx, 24 * s), (cx, 52 * s)], fill=BRAND, width=4 * s)
        d.line([(cx - 10 * s, 42 * s), (cx, 53 * s), (cx + 10 * s, 42 * s)], fill=BRAND,
               width=4 * s, joint="curve")
    smooth((width, height), draw).save(os.path.join(SKIN, "img", "drop.png"))


def caption_glyphs(colour=WHITE, name_suffix=""):
    def minimise(d, s):
        d.line([(0, 5 * s), (10 * s, 5 * s)], fill=colour, width=s + s // 2)
    def close(d, s):
        d.line([(0, 0), (10 * s, 10 * s)], fill=colour, width=s + s // 2)
        d.line([(0, 10 * s), (10 * s, 0)], fill=colour, width=s + s // 2)
    def menu(d, s):
        for y in (1, 5, 9):
            d.line([(0, y * s), (10 * s, y * s)], fill=colour, width=s + s // 2)
    smooth((10, 10), menu).save(os.path.join(SKIN, "img", f"caption_menu{name_suffix}.png"))
    smooth((10, 10), minimise).save(os.path.join(SKIN, "img", f"caption_min{name_suffix}.png"))
    smooth((10, 10), close).save(os.path.join(SKIN, "img", f"caption_close{name_suffix}.png"))


if __name__ == "__main__":
    spinner()
    settings_gear()
    drop_zone()
    caption_glyphs()
    caption_glyphs((31, 35, 41), "_dark")
