#!/usr/bin/env python3
"""Writes a BMP sprite for the renderer's timings, with the standard library
only: a W x H black picture holding a square of colours with exactly COUNT
foreground pixels (the first COUNT pixels of the square in row order).
--spread puts them over the whole picture instead, every (W x H // COUNT)th
pixel in row order from the top left one: a worst case for the animations,
whose frames then change all over.

--bits 24 (default) colours the square with a smooth ramp. --bits 8 writes a
palettised picture whose colour table is a 6 x 6 x 6 colour cube and 40
greys, the square drawn in cube colours; --twin writes the same picture, the
same colours, as a 24-bit file, so that the two differ in format only.

usage: make_sprite.py OUT.bmp [W H COUNT] [--bits 8|24] [--twin] [--spread]
"""
import struct
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
flags = sys.argv[1:]
bits = 8 if "--bits" in flags and flags[flags.index("--bits") + 1] == "8" else 24
twin = "--twin" in flags
spread = "--spread" in flags
if bits == 8 and "8" in args:
    args.remove("8")
if "24" in args and len(args) > 4:
    args.remove("24")
out = args[0]
w, h, count = (int(a) for a in args[1:4]) if len(args) >= 4 else (192, 192, 4096)

levels = [0, 51, 102, 153, 204, 255]
palette = [(r, g, b) for r in levels for g in levels for b in levels]
palette += [(v, v, v) for v in range(6, 246, 6)][:40]
assert len(palette) == 256
cube = bits == 8 or twin


def colour(x, y):
    """(red, green, blue) of a pixel of the square."""
    if cube:
        return (levels[x % 6], levels[(y // 2) % 6], levels[1 + (x + y) // 5 % 5])
    return ((x * 3) & 255, (y * 3) & 255, 200)


side = 1
while side * side < count:
    side += 1
left, top = (w - side) // 2, (h - side) // 2
depth = 8 if bits == 8 and not twin else 24
stride = ((w * depth + 31) // 32) * 4
rows = []
for y in range(h - 1, -1, -1):  # bottom row first
    row = bytearray(stride)
    for x in range(w):
        if spread:
            i = y * w + x
            inside = i % (w * h // count) == 0 and i // (w * h // count) < count
        else:
            i = (y - top) * side + (x - left)
            inside = 0 <= x - left < side and 0 <= y - top < side and i < count
        rgb = colour(x, y) if inside else (0, 0, 0)
        if depth == 8:
            row[x] = palette.index(rgb)
        else:
            row[x * 3:x * 3 + 3] = bytes((rgb[2], rgb[1], rgb[0]))
    rows.append(bytes(row))
pixels = b"".join(rows)
table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) if depth == 8 else b""
offset = 54 + len(table)
header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, depth, 0, len(pixels), 2835, 2835,
                   len(palette) if depth == 8 else 0, 0)
with open(out, "wb") as f:
    f.write(header + info + table + pixels)
