"""The sprites the Python benchmarks render: a 40 x 40 disc of many colours on
white, a 32 x 32 transparent slime, and the 192 x 192 picture of 4096
particles that make_sprite.py draws."""

import os
import subprocess
import sys

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))


def disc(path):
    im = Image.new("RGB", (40, 40), (255, 255, 255))
    for y in range(40):
        for x in range(40):
            if (x - 20) ** 2 + (y - 20) ** 2 < 15 ** 2:
                im.putpixel((x, y), (255 - 5 * x, 4 * y, 128))
    im.save(path)


def sprite(path):
    im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    for y in range(32):
        for x in range(32):
            if (x - 16) ** 2 / 196 + (y - 20) ** 2 / 100 <= 1 and y < 31:
                im.putpixel((x, y), (40, 140 + (y % 4) * 25, 60, 255))
    for x in (12, 20):
        im.putpixel((x, 18), (255, 255, 255, 255))
        im.putpixel((x, 19), (0, 0, 0, 255))
    im.save(path)


def big(path):
    subprocess.run([sys.executable, os.path.join(here, "make_sprite.py"), path, "192", "192", "4096"], check=True)
