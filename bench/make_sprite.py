#!/usr/bin/env python3
"""Writes a 24-bit BMP sprite for the renderer's timings, with the standard
library only: a W x H black picture holding a square of colours with exactly
COUNT foreground pixels (the first COUNT pixels of the square in row order).

usage: make_sprite.py OUT.bmp [W H COUNT]   (default 192 192 4096)
"""
import struct
import sys

out = sys.argv[1]
w, h, count = (int(a) for a in sys.argv[2:5]) if len(sys.argv) >= 5 else (192, 192, 4096)
side = 1
while side * side < count:
    side += 1
left, top = (w - side) // 2, (h - side) // 2
stride = (w * 3 + 3) & ~3
rows = []
for y in range(h - 1, -1, -1):  # bottom row first
    row = bytearray(stride)
    for x in range(w):
        i = (y - top) * side + (x - left)
        if 0 <= x - left < side and 0 <= y - top < side and i < count:
            row[x * 3:x * 3 + 3] = bytes((200, (y * 3) & 255, (x * 3) & 255))  # blue, green, red
    rows.append(bytes(row))
pixels = b"".join(rows)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(out, "wb") as f:
    f.write(header + info + pixels)
