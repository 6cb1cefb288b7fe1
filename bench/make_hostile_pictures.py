#!/usr/bin/env python3
"""Writes crafted picture files of at most 8 MiB into the folder given, for
bench/load_hostile.sh: files whose few bytes claim or inflate to far more
than a picture that may run. They are made here, not kept in the repository.

  png_tail_192.png        192 x 192 RGBA, 7.8 MB, whose compressed data goes
                          on past the rows to 7.9 GB of zeros
  bmp_header_60000.bmp    a 54-byte header of 60000 x 60000
  png_header_60000.png    a PNG header of 60000 x 60000
  rle4_tall.bmp           174 bytes of RLE4 claiming 4223 x 10560
  rle8_runs_at_caps.bmp   32768 x 2048 (64 Mi pixels, the decoders' caps),
                          every row in runs
  png_grey1_8192.png      8192 x 8192 one-bit grey, all zero
  png_rgba_8192.png       8192 x 8192 RGBA, every row the same stripes
and the last three again at the window's caps (32 Mi pixels), the largest
pictures the window loads: rle8_runs_at_window_caps.bmp (32768 x 1024),
png_grey1_8192x4096.png and png_rgba_8192x4096.png.
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(width, height, depth, colour_type, idat):
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)
    # IDAT chunks of at most 1 MiB, as encoders write them.
    idats = b''.join(chunk(b'IDAT', idat[i:i + (1 << 20)]) for i in range(0, max(len(idat), 1), 1 << 20))
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + idats + chunk(b'IEND', b'')


def bmp(width, height, bits, compression, palette, data):
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                       len(palette), 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(info) + len(table)
    return b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + table + data


class Bits:
    """Deflate's bit order: values from their low bit, Huffman codes from their high bit."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, count):
        self.acc |= value << self.count
        self.count += count
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def code(self, code, length):
        for i in reversed(range(length)):
            self.put((code >> i) & 1, 1)

    def zeros(self, count):
        while count > 0 and self.count != 0:
            self.put(0, 1)
            count -= 1
        self.out += bytes(count // 8)
        self.put(0, count % 8)


def zeros_stream(copies):
    """A zlib stream of 1 + 258 * copies zero bytes in one dynamic block whose
    copy of 258 bytes at distance 1 takes two bits: 1032 bytes a byte."""
    bits = Bits()
    bits.put(1, 1)   # the last block
    bits.put(2, 2)   # dynamic Huffman codes
    bits.put(29, 5)  # 286 literal/length codes
    bits.put(0, 5)   # 1 distance code
    bits.put(14, 4)  # 18 code length codes
    # Code lengths of the code length alphabet in its order 16, 17, 18, 0, 8,
    # ...: 18 (a run of zeros) 1 bit, 2 and 1 two bits.
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]
    lengths = {18: 1, 2: 2, 1: 2}
    for symbol in order:
        bits.put(lengths.get(symbol, 0), 3)
    # Canonical codes: 18 -> 0, 1 -> 10, 2 -> 11.
    bits.code(0b11, 2)                        # literal 0: length 2
    bits.code(0, 1); bits.put(138 - 11, 7)    # literals 1..138: none
    bits.code(0, 1); bits.put(117 - 11, 7)    # literals 139..255: none
    bits.code(0b11, 2)                        # end of block: length 2
    bits.code(0, 1); bits.put(28 - 11, 7)     # lengths 257..284: none
    bits.code(0b10, 2)                        # length 285 (258 bytes): length 1
    bits.code(0b10, 2)                        # distance 1: length 1
    # Canonical codes: 285 -> 0, literal 0 -> 10, end of block -> 11; distance 1 -> 0.
    bits.code(0b10, 2)                        # one zero byte
    bits.zeros(2 * copies)                    # copies of 258 zero bytes
    bits.code(0b11, 2)                        # end of block
    bits.zeros((8 - bits.count) % 8)
    total = 1 + 258 * copies
    return b'\x78\x01' + bytes(bits.out) + struct.pack('>I', ((total % 65521) << 16) | 1)


def main(folder):
    def write(name, data):
        assert len(data) <= 8 << 20, name
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)

    # The rows of 192 x 192 RGBA are 192 * 769 zero bytes; the stream goes on.
    write('png_tail_192.png', png(192, 192, 8, 6, zeros_stream(30_600_000)))
    write('bmp_header_60000.bmp', bmp(60000, 60000, 24, 0, [], b''))
    write('png_header_60000.png', png(60000, 60000, 8, 2, zlib.compress(bytes(1 + 3 * 60000))))
    rle4 = (b'\x08\x12' + b'\x00\x02\x10\x20' + b'\x05\x34' + b'\x00\x00' + b'\x00\x04\x12\x34' + b'\x00\x00') * 3
    rle4 += b'\x00\x02\xff\xff' + b'\x06\x56\x00\x01'
    sixteen = [(17 * i, 255 - 17 * i, (97 * i) % 256) for i in range(16)]
    write('rle4_tall.bmp', bmp(4223, 10560, 4, 2, sixteen, rle4))
    row = b''.join(bytes((255, i % 2)) for i in range(128)) + b'\x80\x01' + b'\x00\x00'
    for name, height in (('rle8_runs_at_caps.bmp', 2048), ('rle8_runs_at_window_caps.bmp', 1024)):
        write(name, bmp(32768, height, 8, 1, [(0, 0, 0), (255, 255, 255)], row * height + b'\x00\x01'))
    for suffix, height in (('8192', 8192), ('8192x4096', 4096)):
        grey = zlib.compressobj(6)
        grey_rows = bytes(1 + 8192 // 8) * 1024
        write('png_grey1_%s.png' % suffix,
              png(8192, height, 1, 0, b''.join(grey.compress(grey_rows) for _ in range(height // 1024)) + grey.flush()))
        # Every row the same stripes of 64 colours, so that deflate finds them.
        stripes = b'\x00' + b''.join(bytes((4 * (x % 64), 255 - 4 * (x % 64), x % 7, 255)) for x in range(8192))
        rgba = zlib.compressobj(6)
        write('png_rgba_%s.png' % suffix,
              png(8192, height, 8, 6, b''.join(rgba.compress(stripes * 256) for _ in range(height // 256)) + rgba.flush()))


if __name__ == '__main__':
    main(sys.argv[1])
