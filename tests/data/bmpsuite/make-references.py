#!/usr/bin/python3
"""Makes the reference pictures of the BMP corpus in this folder.

Every BMP file of g/ and q/ that this decoder reads gets ref/FOLDER/NAME.png,
an 8-bit RGBA picture of how the file must look. The decoder below is written
from the BMP format's own description, apart from the C++ reader it checks:
headers of 12 (OS/2 1.x), 16 to 64 (OS/2 2.x) and 40 to 124 bytes (Windows),
1 to 32 bits per pixel, palettes as short as the file has room for, bit
fields of any width (a field of n bits scales to 0-255 as round(v * 255 /
(2^n - 1))), and RLE4, RLE8 and OS/2 RLE24. Pixels that a run-length picture
leaves unpainted (a delta, an early end) are transparent in the reference: a
reader may give them any colour. Alpha channels are not kept (the program's
bitmap has none), so every painted pixel is opaque.

Where Pillow reads a file too, the script says where the two disagree;
Pillow 9 rounds 16-bit channels down and reads some run-length pictures
otherwise, so such notes are expected there and nowhere else.

    tests/data/bmpsuite/make-references.py      # from anywhere; rewrites ref/
"""
import os
import struct
import sys
import zlib


class Unsupported(Exception):
    pass


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def i32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def field(mask):
    """The shift and width of a bit field mask."""
    if mask == 0:
        return 0, 0
    shift = (mask & -mask).bit_length() - 1
    width = bin(mask >> shift).count("1")
    if (mask >> shift) != (1 << width) - 1:
        raise Unsupported("mask with a gap")
    return shift, width


def scaled(value, width):
    if width == 0:
        return 0
    return (value * 255 * 2 + (1 << width) - 1) // (2 * ((1 << width) - 1))


def decode(data):
    """Returns (width, height, rows of (r, g, b, a)) top row first."""
    if data[:2] != b"BM":
        raise Unsupported("no BM signature")
    offset = u32(data, 10)
    header = u32(data, 14)
    os2 = header < 40 or header == 64
    if header == 12:
        width, height, _planes, bits = struct.unpack_from("<HHHH", data, 18)
        compression = 0
        colours_used = 0
        entry = 3
    elif 16 <= header <= 124:
        width, height, _planes, bits = struct.unpack_from("<iiHH", data, 18)
        compression = u32(data, 30) if header >= 20 else 0
        colours_used = u32(data, 46) if header >= 36 else 0
        entry = 4
    else:
        raise Unsupported("header of %d bytes" % header)
    if os2 and compression == 4:
        compression = "rle24"
    elif os2 and compression == 3:
        raise Unsupported("OS/2 Huffman compression")
    top_down = height < 0
    height = abs(height)
    after_header = 14 + header

    masks = None
    if compression in (3, 6):
        if header >= 52:
            masks = [u32(data, 54 + 4 * i) for i in range(3)]
            masks.append(u32(data, 66) if header >= 56 else 0)
        else:
            count = 4 if compression == 6 else 3
            masks = [u32(data, after_header + 4 * i) for i in range(count)] + [0] * (4 - count)
            after_header += 4 * count
    elif compression == 0 and bits == 16:
        masks = [0x7C00, 0x03E0, 0x001F, 0]
    elif compression == 0 and bits == 32:
        masks = [0xFF0000, 0x00FF00, 0x0000FF, 0]
    elif compression not in (0, 1, 2, "rle24"):
        raise Unsupported("compression %r" % compression)
    if bits not in (1, 2, 4, 8, 16, 24, 32):
        raise Unsupported("%d bits per pixel" % bits)

    if bits <= 8 and colours_used > (1 << bits):
        raise Unsupported("%d colours for %d bits per pixel" % (colours_used, bits))
    palette = []
    if bits <= 8:
        count = colours_used or (1 << bits)
        count = min(count, 1 << bits, max(0, (offset - after_header) // entry))
        for i in range(count):
            b, g, r = data[after_header + entry * i : after_header + entry * i + 3]
            palette.append((r, g, b, 255))

    def colour(index):
        return palette[index] if index < len(palette) else (0, 0, 0, 255)

    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def put(x, y, pixel):
        # y counts from the first row stored.
        if 0 <= x < width and 0 <= y < height:
            rows[y if top_down else height - 1 - y][x] = pixel

    pixels = data[offset:]
    if compression in (1, 2, "rle24"):
        decode_rle(pixels, compression, width, height, colour, put)
    else:
        stride = (width * bits + 31) // 32 * 4
        if masks:
            fields = [field(m) for m in masks[:3]]
        for y in range(height):
            row = pixels[y * stride : (y + 1) * stride]
            if len(row) < stride:
                raise Unsupported("file ends inside the pixels")
            for x in range(width):
                if bits <= 8:
                    bit = x * bits
                    index = (row[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                    put(x, y, colour(index))
                elif bits == 24:
                    b, g, r = row[3 * x : 3 * x + 3]
                    put(x, y, (r, g, b, 255))
                else:
                    size = bits // 8
                    value = int.from_bytes(row[size * x : size * x + size], "little")
                    put(x, y, tuple(scaled((value >> s) & ((1 << w) - 1), w) for s, w in fields) + (255,))
    return width, height, rows


def decode_rle(pixels, compression, width, height, colour, put):
    x = y = 0
    at = 0
    size = len(pixels)
    while at + 1 < size:
        count, value = pixels[at], pixels[at + 1]
        at += 2
        if count > 0:
            if compression == "rle24":
                # The run's colour takes the value byte and two more.
                if at + 1 >= size:
                    return
                b, g, r = value, pixels[at], pixels[at + 1]
                at += 2
                for _ in range(count):
                    put(x, y, (r, g, b, 255))
                    x += 1
            elif compression == 1:
                for _ in range(count):
                    put(x, y, colour(value))
                    x += 1
            else:
                for i in range(count):
                    put(x, y, colour(value >> 4 if i % 2 == 0 else value & 0x0F))
                    x += 1
        elif value == 0:
            x, y = 0, y + 1
        elif value == 1:
            return
        elif value == 2:
            if at + 1 >= size:
                return
            x += pixels[at]
            y += pixels[at + 1]
            at += 2
        else:
            if compression == "rle24":
                length = 3 * value
            elif compression == 1:
                length = value
            else:
                length = (value + 1) // 2
            run = pixels[at : at + length]
            for i in range(value):
                if compression == "rle24":
                    if 3 * i + 2 >= len(run):
                        return
                    b, g, r = run[3 * i : 3 * i + 3]
                    put(x, y, (r, g, b, 255))
                elif compression == 1:
                    if i >= len(run):
                        return
                    put(x, y, colour(run[i]))
                else:
                    if i // 2 >= len(run):
                        return
                    put(x, y, colour(run[i // 2] >> 4 if i % 2 == 0 else run[i // 2] & 0x0F))
                x += 1
            at += length + (length & 1)
        if y >= height:
            return


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def pillow_differences(path, width, height, rows):
    try:
        from PIL import Image
    except ImportError:
        return None
    try:
        with Image.open(path) as picture:
            other = picture.convert("RGBA")
    except Exception:
        return None
    if other.size != (width, height):
        return "size %dx%d" % other.size
    theirs = list(other.getdata())
    ours = [pixel for row in rows for pixel in row]
    differing = [i for i, (a, b) in enumerate(zip(ours, theirs)) if a[3] and a[:3] != b[:3]]
    if not differing:
        return ""
    worst = max(max(abs(a - b) for a, b in zip(ours[i][:3], theirs[i][:3])) for i in differing)
    return "%d pixels, at most %d apart" % (len(differing), worst)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for folder in ("g", "q"):
        out_dir = os.path.join(here, "ref", folder)
        os.makedirs(out_dir, exist_ok=True)
        for old in os.listdir(out_dir):
            os.remove(os.path.join(out_dir, old))
        for name in sorted(os.listdir(os.path.join(here, folder))):
            if not name.endswith(".bmp"):
                continue
            path = os.path.join(here, folder, name)
            with open(path, "rb") as f:
                data = f.read()
            try:
                width, height, rows = decode(data)
            except (Unsupported, struct.error) as e:
                print("%s/%s: no reference (%s)" % (folder, name, e))
                continue
            write_png(os.path.join(out_dir, name[:-4] + ".png"), width, height, rows)
            note = pillow_differences(path, width, height, rows)
            if note:
                print("%s/%s: Pillow differs: %s" % (folder, name, note))
    return 0


if __name__ == "__main__":
    sys.exit(main())
