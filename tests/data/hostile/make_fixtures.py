#!/usr/bin/env python3
"""Writes the small hostile pictures of the loader and renderer tests: files
of a few bytes or kilobytes that claim pictures of hundreds of megabytes.
Run it in this folder; the files are kept in the repository."""
import struct
import zlib


def bmp(width, height, bits, compression, palette, data):
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                       len(palette), 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(info) + len(table)
    head = b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset)
    return head + info + table + data


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(width, height, depth, colour_type, idat):
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', idat) + chunk(b'IEND', b'')


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


black_white = [(0, 0, 0), (255, 255, 255)]
# RLE8, 8192 x 8192, nothing but the end-of-picture mark: 64 bytes, valid.
write('rle8_bomb.bmp', bmp(8192, 8192, 8, 1, black_white, b'\x00\x01'))
# The same size, then a run that passes the end of the first row.
write('rle8_bomb_broken.bmp', bmp(8192, 8192, 8, 1, black_white, b'\x00\x02\xff\x00' * 33 + b'\xff\x01\x00\x01'))
# 100 x 100 RLE8 whose first run passes the end of its row.
write('rle8_small_broken.bmp', bmp(100, 100, 8, 1, black_white, b'\xff\x01\x00\x01'))
# Uncompressed 8192 x 8192 x 24 bits with no pixel data at all.
write('bmp_without_rows.bmp', bmp(8192, 8192, 24, 0, [], b''))
# PNG, 8192 x 8192 one-bit grey, every row zero: a valid 8 KiB picture.
rows = b'\x00' * (1 + 8192 // 8)
write('png_bomb.png', png(8192, 8192, 1, 0, zlib.compress(rows * 8192, 9)))
# PNG, 8192 x 8192 RGBA whose compressed data holds only a few rows.
write('png_bomb_short.png', png(8192, 8192, 8, 6, zlib.compress(b'\x00' * (1 + 4 * 8192) * 4, 9)))
# PNG, 150 x 150 RGBA with the same fault: small enough to run.
write('png_small_short.png', png(150, 150, 8, 6, zlib.compress(b'\x00' * (1 + 4 * 150), 9)))
