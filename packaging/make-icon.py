#!/usr/bin/python3
"""Draws the program's icon: a pixel-art face dissolving to the right into
fading particles. Writes ponyaran.svg, the same picture as a 256 px PNG, and
that PNG scaled down to the sizes desktops look for (icons/ponyaran-N.png,
nearest neighbour, so that the pixel art stays crisp). Run it by hand when
the drawing changes; the files are kept in the tree."""
import random
from pathlib import Path

from PIL import Image, ImageDraw

FACE = [
    "..####..",
    ".######.",
    "##.##.##",
    "########",
    "#.####.#",
    "##....##",
    ".######.",
    "..####..",
]
CELL, OX, OY = 17, 22, 60
# The sizes of the hicolor theme's fixed-size folders below 256 px.
SMALL_SIZES = (16, 22, 24, 32, 48, 64, 128)
BACK, INK = (43, 45, 66), (242, 163, 58)


def squares():
    """(x, y, size, opacity) of every square, the whole face first."""
    rng = random.Random(7)
    out = [(OX + c * CELL, OY + r * CELL, CELL, 1.0)
           for r, row in enumerate(FACE) for c, ch in enumerate(row) if ch == "#"]
    for _ in range(46):
        r, c = rng.randrange(8), rng.randrange(8)
        if FACE[r][c] != "#":
            continue
        t = rng.random()
        x = OX + 8 * CELL + 4 + t * 58 + rng.random() * 8
        y = OY + r * CELL + (rng.random() - 0.5) * 24 * t
        op = round(1 - 0.8 * t, 2)
        out.append((x, y, max(6.0, CELL * op), op))
    return out


def main():
    here = Path(__file__).resolve().parent
    sq = squares()
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '<rect x="8" y="8" width="240" height="240" rx="36" fill="#2b2d42"/>']
    svg += [f'<rect x="{x:.1f}" y="{y:.1f}" width="{s:.1f}" height="{s:.1f}" fill="#f2a33a" fill-opacity="{op}"/>'
            for x, y, s, op in sq]
    svg.append("</svg>")
    (here / "ponyaran.svg").write_text("\n".join(svg) + "\n")

    img = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    ImageDraw.Draw(img).rounded_rectangle((8, 8, 247, 247), radius=36, fill=BACK + (255,))
    for x, y, s, op in sq:
        layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
        ImageDraw.Draw(layer).rectangle((x, y, x + s - 1, y + s - 1), fill=INK + (round(255 * op),))
        img = Image.alpha_composite(img, layer)
    img.save(here / "ponyaran.png")
    (here / "icons").mkdir(exist_ok=True)
    for size in SMALL_SIZES:
        img.resize((size, size), Image.NEAREST).save(here / "icons" / f"ponyaran-{size}.png")


if __name__ == "__main__":
    main()
