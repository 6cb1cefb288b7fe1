#!/usr/bin/python3
"""Decodes a picture file with Pillow, an independent decoder, and prints each
frame as one line: "w h HEX", HEX being the frame's RGBA bytes, rows top first.
For an animated GIF it also prints "duration D loop L" lines before the frames."""
import sys

from PIL import Image, ImageSequence

img = Image.open(sys.argv[1])
if getattr(img, "is_animated", False) or img.format == "GIF":
    print("duration", img.info.get("duration"), "loop", img.info.get("loop"))
for frame in ImageSequence.Iterator(img):
    rgba = frame.convert("RGBA")
    print(rgba.width, rgba.height, rgba.tobytes().hex())
