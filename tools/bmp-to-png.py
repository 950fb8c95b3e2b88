#!/usr/bin/env python3
"""Converts uncompressed 8-, 24- and 32-bit bitmaps to PNG with the standard library only
(the screenshots of the uninstaller's demo are taken as bitmaps inside Wine).
Usage: bmp-to-png.py IN.bmp OUT.png"""
import struct
import sys
import zlib


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("not a bitmap")
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression != 0 or bits not in (8, 24, 32):
        raise ValueError("unsupported bitmap")
    colours = struct.unpack_from("<I", data, 46)[0] or (256 if bits == 8 else 0)
    table = [data[14 + size + 4 * i:14 + size + 4 * i + 3][::-1] for i in range(colours)]
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        line = data[start:start + stride]
        if bits == 8:
            rows.append(b"".join(table[b] for b in line[:width]))
        else:
            step = bits // 8
            rows.append(b"".join(line[x * step:x * step + 3][::-1] for x in range(width)))
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    with open(sys.argv[1], "rb") as f:
        width, height, rows = read_bmp(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(write_png(width, height, rows))


if __name__ == "__main__":
    main()
