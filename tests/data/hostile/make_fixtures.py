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
# RLE4, 4223 x 10560, 174 bytes: a few runs and deltas, then the end of the
# picture. Within the default decoder caps, but 44.6 Mi pixels to decode.
rle4 = (b'\x08\x12' + b'\x00\x02\x10\x20' + b'\x05\x34' + b'\x00\x00' + b'\x00\x04\x12\x34' + b'\x00\x00') * 3
rle4 += b'\x00\x02\xff\xff' + b'\x06\x56\x00\x01'
sixteen = [(17 * i, 255 - 17 * i, (97 * i) % 256) for i in range(16)]
write('rle4_tall.bmp', bmp(4223, 10560, 4, 2, sixteen, rle4))
# Headers of pictures over the decoder caps, with no pixel data: a 54-byte
# BMP of 60000 x 60000, PNGs of 40000 x 1 and of 16384 x 8192 (128 Mi pixels).
write('bmp_60000.bmp', bmp(60000, 60000, 24, 0, [], b''))
write('png_40000_wide.png', png(40000, 1, 8, 2, zlib.compress(b'\x00' * (1 + 3 * 40000), 9)))
write('png_128_mi_pixels.png', png(16384, 8192, 1, 0, zlib.compress(b'\x00' * (1 + 16384 // 8) * 64, 9)))

# A 4 x 3 RGB picture of twelve colours, and the same rows followed by more
# compressed data in each of the ways a file can go on past its last row.
rows = b''.join(b'\x00' + b''.join(bytes((40 * y + 20 * x, 200 - 30 * x, 15 * y + x)) for x in range(4))
                for y in range(3))


def deflate(data, flush):
    c = zlib.compressobj(9)
    return c.compress(data) + c.flush(flush)


def png_chunks(width, height, idats):
    ihdr = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + b''.join(idats) + chunk(b'IEND', b'')


write('png_rows.png', png_chunks(4, 3, [chunk(b'IDAT', zlib.compress(rows, 9))]))
# The stream ends properly, but a megabyte of zeros later.
write('png_rows_then_more.png', png_chunks(4, 3, [chunk(b'IDAT', zlib.compress(rows + bytes(1 << 20), 9))]))
# More data, and the file's compressed data ends without the stream's end.
write('png_rows_then_no_end.png', png_chunks(4, 3, [chunk(b'IDAT', deflate(rows + bytes(1000), zlib.Z_SYNC_FLUSH))]))
# Bytes that are no deflate data at all (a block of the reserved type 3).
write('png_rows_then_garbage.png',
      png_chunks(4, 3, [chunk(b'IDAT', deflate(rows, zlib.Z_SYNC_FLUSH) + b'\xff' * 16)]))
# The rows in one IDAT chunk, the rest of the stream in a second one whose CRC is wrong.
bad = bytearray(chunk(b'IDAT', b'\x03\x00'))  # an empty last block
bad[-1] ^= 0xFF
write('png_rows_then_bad_chunk.png', png_chunks(4, 3, [chunk(b'IDAT', deflate(rows, zlib.Z_SYNC_FLUSH)), bytes(bad)]))

# The same for an interlaced 5 x 5 picture, whose passes 1 to 7 hold 1 x 1,
# 1 x 1, 2 x 1, 1 x 2, 3 x 1, 2 x 3 and 5 x 2 pixels.
def colour(x, y):
    return bytes((40 * y + 20 * x, 200 - 30 * x, 15 * y + x))


adam7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
passes = b''.join(b'\x00' + b''.join(colour(x, y) for x in range(x0, 5, dx))
                  for (x0, y0, dx, dy) in adam7 for y in range(y0, 5, dy) if x0 < 5)


def interlaced(idat):
    ihdr = struct.pack('>IIBBBBB', 5, 5, 8, 2, 0, 0, 1)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', idat) + chunk(b'IEND', b'')


write('png_interlaced.png', interlaced(zlib.compress(passes, 9)))
write('png_interlaced_then_no_end.png', interlaced(deflate(passes + bytes(1000), zlib.Z_SYNC_FLUSH)))

# The interlaced 5 x 5 picture again in 16-bit channels, each value v stored
# as v * 257, which scales back to v exactly.
passes16 = b''.join(b'\x00' + b''.join(struct.pack('>HHH', *(257 * c for c in colour(x, y))) for x in range(x0, 5, dx))
                    for (x0, y0, dx, dy) in adam7 for y in range(y0, 5, dy) if x0 < 5)
ihdr16 = struct.pack('>IIBBBBB', 5, 5, 16, 2, 0, 0, 1)
write('png_interlaced16.png',
      b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr16) + chunk(b'IDAT', zlib.compress(passes16, 9)) + chunk(b'IEND', b''))
