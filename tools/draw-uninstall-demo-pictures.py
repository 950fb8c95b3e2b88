#!/usr/bin/env python3
"""Draws the banner pictures of the uninstaller's demo product (LEFT 164x294 and
LEFT_ICON 50x50 for the finish pages, TOP 586x58 and TOP_ICON 49x49 for the others) and
writes them as 8-bit bitmaps with a colour table, as a product ships them, using only the
standard library. Output: tools/uninstall-demo/product/*.bmp (committed; run again after
a change)."""
import os
import struct
import sys

DEEP = (24, 52, 110)
TEAL = (20, 140, 150)
PALE = (236, 243, 250)
SKY = (170, 205, 235)
WHITE = (255, 255, 255)
RED = (200, 40, 40)
DARK_RED = (140, 20, 20)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def steps(t, count=48):
    """Gradients in steps, so that a picture needs no more than 256 colours."""
    return round(t * count) / count


def left(x, y):
    t = steps(y / 293)
    colour = mix(DEEP, TEAL, t)
    # Soft diagonal bands.
    if (x + y) // 22 % 2 == 0:
        colour = mix(colour, WHITE, 0.06)
    return colour


def top(x, y):
    # Light where the banner texts are drawn, deepening towards the icon on the right.
    return mix(PALE, SKY, steps(max(0.0, (x - 260) / 325), 32)) if y < 56 else mix(SKY, DEEP, 0.5)


def logo(x, y, size, background):
    """The product's mark: a box with a red removal badge, over `background`."""
    s = size / 50.0
    cx, cy = x + 0.5, y + 0.5
    colour = background(x, y)
    if 7 * s <= cx < 37 * s and 15 * s <= cy < 44 * s:
        inner = 9 * s <= cx < 35 * s and 17 * s <= cy < 42 * s
        colour = (60, 70, 90) if not inner else ((120, 170, 215) if cy < 24 * s else (200, 225, 245))
    dx, dy = cx - 35 * s, cy - 15 * s
    r = 11 * s
    if dx * dx + dy * dy <= r * r:
        if abs(dy) <= 2 * s and abs(dx) <= 6.5 * s:
            colour = WHITE
        elif dx * dx + dy * dy >= (r - 1.5 * s) ** 2:
            colour = DARK_RED
        else:
            colour = RED
    return colour


def bitmap(width, height, pixel):
    rows = [[pixel(x, y) for x in range(width)] for y in range(height)]
    colours = sorted({c for row in rows for c in row})
    if len(colours) > 256:
        sys.exit("too many colours: %d" % len(colours))
    index = {c: i for i, c in enumerate(colours)}
    stride = (width + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytes(index[c] for c in row)
        pixels += line + bytes(stride - width)
    table = b"".join(struct.pack("<BBBB", c[2], c[1], c[0], 0) for c in colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, len(colours), 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + bytes(pixels)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tools", "uninstall-demo", "product")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "left.bmp": bitmap(164, 294, left),
        # LEFT_ICON sits at 97, 13 over LEFT, TOP_ICON at 525, 5 over TOP.
        "left-icon.bmp": bitmap(50, 50, lambda x, y: logo(x, y, 50, lambda a, b: left(a + 97, b + 13))),
        "top.bmp": bitmap(586, 58, top),
        "top-icon.bmp": bitmap(49, 49, lambda x, y: logo(x, y, 49, lambda a, b: top(a + 525, b + 5))),
    }
    for name, data in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
