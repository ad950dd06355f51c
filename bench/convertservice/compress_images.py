#!/usr/bin/python3
"""Test images for the compression benchmark, and picture quality of a compressed PDF.

  compress_images.py make <folder>             photograph-like test images (colour fields,
                                               1/f texture), as PNG and as quality-95 JPEG
  compress_images.py psnr <original> <result>  PSNR (dB) over every page, rendered by pdftoppm
                                               at the same resolution (DPI, default 300)
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def photo(width, height, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    img = np.zeros((height, width, 3), np.float32)
    for c in range(3):
        fx, fy, phase = rng.uniform(1, 6), rng.uniform(1, 6), rng.uniform(0, 6.28)
        img[..., c] = 128 + 60 * np.sin(x / width * fx + phase) * np.cos(y / height * fy)
    for _ in range(12):  # soft blobs: the shapes of a photograph
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.uniform(0.05, 0.3) * min(width, height)
        colour = rng.uniform(-70, 70, 3)
        weight = np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * r * r))
        img += weight[..., None] * colour
    # texture at every scale, stronger at the coarse ones as in photographs (1/f), and a little
    # sensor noise: pure white noise would make every engine's PSNR the noise's
    for level in range(1, 8):
        side = 2 ** level
        field = rng.normal(0, 1, (max(2, height * side // width), side, 3)).astype(np.float32)
        layer = np.stack([np.asarray(Image.fromarray(field[..., c]).resize(
            (width, height), Image.BICUBIC)) for c in range(3)], axis=-1)
        img += layer * (40.0 / level)
    img += rng.normal(0, 2, (height, width, 3)).astype(np.float32)
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")


def make(folder):
    os.makedirs(folder, exist_ok=True)
    sizes = [(1600, 1200), (1200, 1600), (2000, 1500), (1024, 768)]
    for i, (w, h) in enumerate(sizes, 1):
        image = photo(w, h, i)
        image.save(os.path.join(folder, f"photo{i}.png"))
        image.save(os.path.join(folder, f"photo{i}.jpg"), quality=95)
        image.convert("L").save(os.path.join(folder, f"grey{i}.png"))


def pages(pdf, folder, dpi):
    prefix = os.path.join(folder, "p")
    subprocess.run(["pdftoppm", "-r", str(dpi), pdf, prefix], check=True)
    return sorted(os.path.join(folder, f) for f in os.listdir(folder))


def psnr(original, result, dpi):
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        left, right = pages(original, a, dpi), pages(result, b, dpi)
        if len(left) != len(right):
            raise SystemExit(f"page counts differ: {len(left)} and {len(right)}")
        total, count = 0.0, 0
        for l, r in zip(left, right):
            x = np.asarray(Image.open(l).convert("RGB"), np.float64)
            y = np.asarray(Image.open(r).convert("RGB"), np.float64)
            if x.shape != y.shape:
                raise SystemExit(f"page sizes differ: {x.shape} and {y.shape}")
            total += ((x - y) ** 2).sum()
            count += x.size
        mse = total / count
        return float("inf") if mse == 0 else 10 * np.log10(255 * 255 / mse)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "psnr":
        print(f"{psnr(sys.argv[2], sys.argv[3], int(os.environ.get('DPI', '300'))):.2f}")
    else:
        raise SystemExit(__doc__)
