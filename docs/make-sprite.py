#!/usr/bin/python3
"""Draws the project's sample sprite: a cat's head, 32 x 32 pixels in seven
colours, centred on a transparent canvas with room around it for the
particles to fly into. Writes docs/sprite.png (or the path given).

The drawing is made of a few shapes (an ellipse for the head, triangles for
the ears) mirrored about the middle, an outline wherever a shape pixel
touches the outside, and the face painted pixel by pixel on top.
Needs Pillow (Debian: python3-pil).
"""
import sys
from pathlib import Path

from PIL import Image

SIZE = 32      # the drawing
CANVAS = 64    # the picture, the drawing in its middle

COLOURS = {
    "k": (59, 42, 32),     # outline, mouth
    "o": (242, 140, 40),   # fur
    "d": (200, 100, 30),   # stripes
    "c": (255, 243, 224),  # muzzle
    "p": (244, 154, 193),  # inner ears, nose, cheeks
    "e": (43, 43, 64),     # eyes
    "w": (255, 255, 255),  # eye highlights
}


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def in_head(x, y):
    return ((x - 15.5) / 13.5) ** 2 + ((y - 19.5) / 11) ** 2 <= 1


def half(x):
    """The column in the left half that column x mirrors."""
    return x if x < SIZE // 2 else SIZE - 1 - x


def in_cat(x, y):
    if not (0 <= x < SIZE and 0 <= y < SIZE):
        return False
    h = half(x)
    return in_head(x, y) or in_triangle(h, y, (3, 1), (14, 11), (3, 15))


# The face, left half only (column, row, colour); the right half mirrors it.
FACE = (
    [(h, y, "p") for h in range(5, 8) for y in range(5, 12) if in_triangle(h, y, (5, 4), (11, 10), (5, 12))]
    + [(15, y, "d") for y in range(9, 13)] + [(12, y, "d") for y in range(10, 13)]
    + [(h, 20, "d") for h in range(3, 6)] + [(h, 23, "d") for h in range(3, 6)]
    + [(h, y, "e") for h in range(9, 12) for y in range(16, 20)] + [(10, 16, "w")]
    + [(h, y, "c") for h in range(9, 16) for y in range(21, 28)
       if ((h - 15.5) / 6.5) ** 2 + ((y - 24) / 3.6) ** 2 <= 1]
    + [(6, 21, "p"), (7, 21, "p")]
    + [(14, 22, "p"), (15, 22, "p"), (15, 23, "p")]
    + [(15, 24, "k"), (14, 25, "k"), (13, 25, "k"), (12, 24, "k")]
)


def draw():
    grid = [[None] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if in_cat(x, y):
                edge = any(not in_cat(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                grid[y][x] = "k" if edge else "o"
    for h, y, colour in FACE:
        for x in {h, SIZE - 1 - h}:
            if grid[y][x] not in (None, "k"):
                grid[y][x] = colour
    return grid


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("sprite.png")
    picture = Image.new("RGBA", (CANVAS, CANVAS), (0, 0, 0, 0))
    offset = (CANVAS - SIZE) // 2
    for y, row in enumerate(draw()):
        for x, key in enumerate(row):
            if key:
                picture.putpixel((offset + x, offset + y), COLOURS[key] + (255,))
    picture.save(out, optimize=True)
    print(out)


if __name__ == "__main__":
    main()
