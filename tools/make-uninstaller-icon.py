#!/usr/bin/env python3
"""Draws the uninstaller's program icon (a box with a red removal mark) at 16 and 32
pixels and writes it as a Windows .ico with 32-bit images, using only the standard
library. Output: uninstaller/app/res/Uninst.ico (committed; run again after a change)."""
import os
import struct
import sys


def draw(size):
    """Rows of (b, g, r, a) pixels, top row first."""
    s = size / 32.0
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def inside(x, y, left, top, right, bottom):
        return left * s <= x < right * s and top * s <= y < bottom * s

    for y in range(size):
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            # The box: a darker outline around a light body with a lid band.
            if inside(cx, cy, 3, 8, 25, 29):
                if not inside(cx, cy, 4.5, 9.5, 23.5, 27.5):
                    pixels[y][x] = (60, 70, 90, 255)
                elif inside(cx, cy, 4.5, 9.5, 23.5, 14):
                    pixels[y][x] = (120, 170, 215, 255)
                else:
                    pixels[y][x] = (170, 210, 240, 255)
            # The removal mark: a red disc with a white bar, over the box's corner.
            dx, dy = cx - 23 * s, cy - 9 * s
            radius = 8.5 * s
            if dx * dx + dy * dy <= radius * radius:
                if abs(dy) <= 1.6 * s and abs(dx) <= 5 * s:
                    pixels[y][x] = (255, 255, 255, 255)
                elif dx * dx + dy * dy >= (radius - 1.2 * s) ** 2:
                    pixels[y][x] = (20, 20, 150, 255)
                else:
                    pixels[y][x] = (40, 40, 210, 255)
    return pixels


def image(size):
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes(p) for row in reversed(pixels) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "uninstaller", "app", "res", "Uninst.ico")
    sizes = [32, 16]
    images = [image(size) for size in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
