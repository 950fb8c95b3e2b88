#!/usr/bin/env python3
"""Draws Tandrel's pictures: the bitmaps, the program icon and the progress animation.

    tools/draw-pictures.py            writes them under app/res/pictures/
    tools/draw-pictures.py --check    exits 1 when a file there differs from a fresh drawing

Every picture is drawn from one vector description at each size the program picks by
pixel density (the sizes are 1, 1.25, 1.5 and 2 times the 96-dpi one), so the four sizes
look alike. Shapes are signed distance functions: a pixel's coverage comes from its
centre's distance to the edge, which anti-aliases without supersampling. The output
depends only on this file: no time stamps, no randomness, so a run gives the same bytes.

Where the program makes a colour transparent (toolbar strips, signal levels, device
icons), edges are blended towards the colour the picture is shown on and every pixel
left uncovered gets the exact key colour; no covered pixel is allowed to equal the key.
Python 3 standard library only.
"""

import argparse
import math
import pathlib
import struct
import sys

# ---------------------------------------------------------------------------------------
# Shapes: d(x, y) is the signed distance to the edge (negative inside), in design units.


class Shape:
    bounds = (0.0, 0.0, 0.0, 0.0)  # x0, y0, x1, y1

    def __or__(self, other):
        return Union(self, other)

    def __sub__(self, other):
        return Subtract(self, other)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bounds = (cx - r, cy - r, cx + r, cy + r)

    def d(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ring(Shape):
    """A circle's outline of the given stroke width."""

    def __init__(self, cx, cy, r, width):
        self.cx, self.cy, self.r, self.h = cx, cy, r, width / 2
        e = r + self.h
        self.bounds = (cx - e, cy - e, cx + e, cy + e)

    def d(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.h


class Line(Shape):
    """A stroke with round ends."""

    def __init__(self, x0, y0, x1, y1, width):
        self.x0, self.y0, self.dx, self.dy = x0, y0, x1 - x0, y1 - y0
        self.h = width / 2
        self.len2 = self.dx * self.dx + self.dy * self.dy or 1e-12
        self.bounds = (min(x0, x1) - self.h, min(y0, y1) - self.h, max(x0, x1) + self.h, max(y0, y1) + self.h)

    def d(self, x, y):
        wx, wy = x - self.x0, y - self.y0
        t = min(1.0, max(0.0, (wx * self.dx + wy * self.dy) / self.len2))
        return math.hypot(wx - self.dx * t, wy - self.dy * t) - self.h


class Arc(Shape):
    """A round-ended stroke along a circle from angle a0 to a1 (degrees, counter-clockwise
    as seen on screen, 0 pointing right)."""

    def __init__(self, cx, cy, r, a0, a1, width):
        self.cx, self.cy, self.r, self.h = cx, cy, r, width / 2
        self.a0, self.span = a0 % 360.0, a1 - a0
        self.ends = [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))) for a in (a0, a1)]
        e = r + self.h
        self.bounds = (cx - e, cy - e, cx + e, cy + e)

    def d(self, x, y):
        px, py = x - self.cx, self.cy - y
        a = (math.degrees(math.atan2(py, px)) - self.a0) % 360.0
        if a <= self.span:
            return abs(math.hypot(px, py) - self.r) - self.h
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - self.h


class Box(Shape):
    """An axis-aligned rectangle with rounded corners of radius r."""

    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.cx, self.cy = (x0 + x1) / 2, (y0 + y1) / 2
        self.hx, self.hy, self.r = (x1 - x0) / 2, (y1 - y0) / 2, r
        self.bounds = (x0, y0, x1, y1)

    def d(self, x, y):
        qx = abs(x - self.cx) - self.hx + self.r
        qy = abs(y - self.cy) - self.hy + self.r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.r


class Polygon(Shape):
    def __init__(self, points):
        self.p = list(points)
        xs, ys = [p[0] for p in self.p], [p[1] for p in self.p]
        self.bounds = (min(xs), min(ys), max(xs), max(ys))

    def d(self, x, y):
        p = self.p
        best = float("inf")
        inside = False
        j = len(p) - 1
        for i in range(len(p)):
            (xi, yi), (xj, yj) = p[i], p[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = min(1.0, max(0.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            bx, by = wx - ex * t, wy - ey * t
            best = min(best, bx * bx + by * by)
            if (yi > y) != (yj > y) and x < xi + (y - yi) * ex / ey:
                inside = not inside
            j = i
        return -math.sqrt(best) if inside else math.sqrt(best)


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        b = [s.bounds for s in shapes]
        self.bounds = (min(v[0] for v in b), min(v[1] for v in b), max(v[2] for v in b), max(v[3] for v in b))

    def d(self, x, y):
        return min(s.d(x, y) for s in self.shapes)


class Subtract(Shape):
    def __init__(self, a, b):
        self.a, self.b, self.bounds = a, b, a.bounds

    def d(self, x, y):
        return max(self.a.d(x, y), -self.b.d(x, y))


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        (a0, a1, a2, a3), (b0, b1, b2, b3) = a.bounds, b.bounds
        self.bounds = (max(a0, b0), max(a1, b1), min(a2, b2), min(a3, b3))

    def d(self, x, y):
        return max(self.a.d(x, y), self.b.d(x, y))


class Rotate(Shape):
    """A shape turned by `angle` degrees counter-clockwise (on screen) about (cx, cy)."""

    def __init__(self, shape, angle, cx, cy):
        self.s, self.cx, self.cy = shape, cx, cy
        self.c, self.sn = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        x0, y0, x1, y1 = shape.bounds
        pts = [self._out(px, py) for px in (x0, x1) for py in (y0, y1)]
        self.bounds = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))

    def _out(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.cx + dx * self.c + dy * self.sn, self.cy - dx * self.sn + dy * self.c

    def d(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.s.d(self.cx + dx * self.c - dy * self.sn, self.cy + dx * self.sn + dy * self.c)


# ---------------------------------------------------------------------------------------
# Raster: a canvas of premultiplied RGBA floats; `scale` pixels per design unit.


def vertical(top, bottom, y0, y1):
    """A paint that runs from colour `top` at y0 to `bottom` at y1."""

    def paint(x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    return paint


def horizontal(left, right, x0, x1):
    def paint(x, y):
        t = min(1.0, max(0.0, (x - x0) / (x1 - x0)))
        return tuple(a + (b - a) * t for a, b in zip(left, right))

    return paint


class Canvas:
    def __init__(self, width, height, scale, ox=0.0, oy=0.0):
        self.w, self.h, self.scale = width, height, scale
        self.ox, self.oy = ox, oy  # design coordinates of the canvas's top-left corner
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, paint, opacity=1.0):
        s = self.scale
        x0, y0, x1, y1 = shape.bounds
        px0 = max(0, int(math.floor((x0 - self.ox) * s)) - 1)
        py0 = max(0, int(math.floor((y0 - self.oy) * s)) - 1)
        px1 = min(self.w, int(math.ceil((x1 - self.ox) * s)) + 2)
        py1 = min(self.h, int(math.ceil((y1 - self.oy) * s)) + 2)
        solid = None if callable(paint) else paint
        for py in range(py0, py1):
            y = (py + 0.5) / s + self.oy
            row = py * self.w
            for px in range(px0, px1):
                x = (px + 0.5) / s + self.ox
                cov = 0.5 - shape.d(x, y) * s
                if cov <= 0.0:
                    continue
                a = min(cov, 1.0) * opacity
                r, g, b = solid if solid else paint(x, y)
                p = self.px[row + px]
                k = 1.0 - a
                p[0] = r * a + p[0] * k
                p[1] = g * a + p[1] * k
                p[2] = b * a + p[2] * k
                p[3] = a + p[3] * k

    def map(self, fn):
        """Replaces every covered pixel's colour by fn(r, g, b) (straight, not premultiplied)."""
        for p in self.px:
            if p[3] > 0.0:
                r, g, b = fn(p[0] / p[3], p[1] / p[3], p[2] / p[3])
                p[0], p[1], p[2] = r * p[3], g * p[3], b * p[3]

    def rgb(self, matte, key=None, threshold=0.04):
        """The picture as rows of (r, g, b) bytes over `matte`; with a key, pixels covered
        less than `threshold` become the key and no other pixel may equal it."""
        out = []
        for p in self.px:
            a = p[3]
            if key is not None and a < threshold:
                out.append(key)
                continue
            c = tuple(max(0, min(255, int(round(p[i] + m * (1.0 - a))))) for i, m in enumerate(matte))
            if c == key:
                c = (c[0], c[1], c[2] - 1 if c[2] > 0 else 1)
            out.append(c)
        return [out[y * self.w:(y + 1) * self.w] for y in range(self.h)]

    def rgba(self):
        rows = []
        for y in range(self.h):
            row = []
            for p in self.px[y * self.w:(y + 1) * self.w]:
                a = p[3]
                c = tuple(int(round(p[i] / a)) if a > 0 else 0 for i in range(3))
                row.append((max(0, min(255, c[0])), max(0, min(255, c[1])), max(0, min(255, c[2])), int(round(a * 255))))
            rows.append(row)
        return rows


def side_by_side(strips):
    """Joins pictures of equal height left to right."""
    return [sum((s[y] for s in strips), []) for y in range(len(strips[0]))]


# ---------------------------------------------------------------------------------------
# File formats.


def bmp24(rows):
    """An uncompressed 24-bit bottom-up BMP file."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pad = b"\0" * (stride - w * 3)
    data = b"".join(bytes(v for r, g, b in row for v in (b, g, r)) + pad for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40) + info + data


def ico(images):
    """An icon file of 32-bit images (with alpha) and their AND masks, smallest first."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        size = len(rows)
        xor = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        blob = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def palette_of(frames, size=256):
    """Up to `size` colours for an 8-bit picture. Colours are taken most frequent first,
    in passes that accept ever closer neighbours of the colours already taken, so that
    a rare but distinct colour (a lamp) gets its entry before the hundredth shade of an
    edge; ties go by colour value."""
    counts = {}
    for rows in frames:
        for row in rows:
            for c in row:
                counts[c] = counts.get(c, 0) + 1
    ordered = sorted(counts, key=lambda c: (-counts[c], c))
    chosen, taken = [], set()
    for spacing in (24, 16, 12, 8, 4, 0):
        for c in ordered:
            if len(chosen) == size:
                return chosen
            if c not in taken and all(sum((a - b) ** 2 for a, b in zip(c, k)) > spacing * spacing for k in chosen):
                chosen.append(c)
                taken.add(c)
    return chosen


def avi8(frames, ms_per_frame):
    """An uncompressed 8-bit AVI without sound, as the animation control plays it."""
    h, w = len(frames[0]), len(frames[0][0])
    palette = palette_of(frames)
    nearest = {}

    def index(c):
        if c not in nearest:
            nearest[c] = min(range(len(palette)), key=lambda i: (sum((a - b) ** 2 for a, b in zip(c, palette[i])), i))
        return nearest[c]

    stride = (w + 3) & ~3
    pad = b"\0" * (stride - w)
    chunks = [b"".join(bytes(index(c) for c in row) + pad for row in reversed(rows)) for rows in frames]
    frame_size = stride * h

    def chunk(tag, data):
        return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def lst(kind, data):
        return chunk(b"LIST", kind + data)

    n = len(frames)
    avih = struct.pack("<IIIIIIIIII16x", ms_per_frame * 1000, frame_size * 1000 // ms_per_frame, 0, 0x10, n, 0, 1, frame_size, w, h)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, ms_per_frame, 1000, 0, n, frame_size, 0xFFFFFFFF, 0, 0, 0, w, h)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette) + b"\0" * 4 * (256 - len(palette))
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, frame_size, 0, 0, 256, 0) + colours
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = b"".join(chunk(b"00db", c) for c in chunks)
    index_entries, offset = [], 4
    for c in chunks:
        index_entries.append(struct.pack("<4sIII", b"00db", 0x10, offset, len(c)))
        offset += 8 + len(c) + (len(c) % 2)
    body = b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", b"".join(index_entries))
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------------------------------
# Colours and shared motifs.

FACE = (240, 240, 240)  # the dialog and toolbar face the keyed pictures are shown on
WHITE = (255, 255, 255)
GLYPH = (250, 250, 250)  # "white" inside pictures keyed on white: must not be the key
INK = (45, 55, 70)
BLUE = (30, 110, 200)
BLUE_DARK = (20, 62, 135)
TEAL = (0, 138, 160)
GREEN = (40, 160, 70)
RED = (210, 50, 50)
SCALES = (1.0, 1.25, 1.5, 2.0)


def wifi_fan(cx, cy, size, width, arcs=3, spread=45):
    """The Wi-Fi mark: a dot at (cx, cy) and `arcs` arcs above it, `size` tall."""
    step = size / (arcs + 0.6)
    shapes = [Circle(cx, cy, width * 0.75)]
    for i in range(1, arcs + 1):
        shapes.append(Arc(cx, cy, step * i + width * 0.2, 90 - spread, 90 + spread, width))
    return Union(*shapes)


def usb_trident(cx, top, height, width):
    """The USB mark: a stem with an arrow head, a round-ended branch on the left and a
    square-ended one on the right."""
    h = height
    bottom = top + h
    stem = Line(cx, top + h * 0.22, cx, bottom - h * 0.12, width)
    head = Polygon([(cx, top), (cx - h * 0.13, top + h * 0.24), (cx + h * 0.13, top + h * 0.24)])
    base = Circle(cx, bottom - h * 0.1, h * 0.1)
    left = Line(cx, top + h * 0.72, cx - h * 0.26, top + h * 0.52, width) | Line(cx - h * 0.26, top + h * 0.52, cx - h * 0.26, top + h * 0.4, width)
    left_end = Circle(cx - h * 0.26, top + h * 0.36, h * 0.075)
    right = Line(cx, top + h * 0.6, cx + h * 0.24, top + h * 0.44, width) | Line(cx + h * 0.24, top + h * 0.44, cx + h * 0.24, top + h * 0.34, width)
    right_end = Box(cx + h * 0.17, top + h * 0.2, cx + h * 0.31, top + h * 0.34)
    return Union(stem, head, base, left, left_end, right, right_end)


def word_tandrel(x, baseline, xh, weight):
    """The product name in a geometric sans, x-height `xh`, stroke `weight`; returns
    (shape, right edge)."""
    w = weight
    r = (xh - w) / 2  # radius of a bowl's centre line
    cap, asc, gap = xh * 1.4, xh * 1.45, xh * 0.16
    shapes = []
    # T
    tw = xh * 0.92
    shapes += [Box(x, baseline - cap, x + tw, baseline - cap + w), Box(x + tw / 2 - w / 2, baseline - cap, x + tw / 2 + w / 2, baseline)]
    x += tw + gap * 0.35
    # a
    shapes += [Ring(x + xh / 2, baseline - xh / 2, r, w), Box(x + xh - w, baseline - xh, x + xh, baseline)]
    x += xh + gap
    # n
    nw = xh * 0.92
    shapes += [Box(x, baseline - xh, x + w, baseline), Arc(x + nw / 2, baseline - xh + nw / 2, nw / 2 - w / 2, 0, 180, w),
               Box(x + nw - w, baseline - xh + nw / 2, x + nw, baseline)]
    x += nw + gap
    # d
    shapes += [Ring(x + xh / 2, baseline - xh / 2, r, w), Box(x + xh - w, baseline - asc, x + xh, baseline)]
    x += xh + gap
    # r
    shapes += [Box(x, baseline - xh, x + w, baseline), Arc(x + xh * 0.55, baseline - xh + xh * 0.55, xh * 0.55 - w / 2, 75, 180, w)]
    x += xh * 0.62 + gap
    # e
    shapes += [Arc(x + xh / 2, baseline - xh / 2, r, 0, 318, w), Box(x + w * 0.3, baseline - xh / 2 - w * 0.42, x + xh - w * 0.3, baseline - xh / 2 + w * 0.42)]
    x += xh + gap
    # l
    shapes.append(Box(x, baseline - asc, x + w, baseline))
    x += w
    return Union(*shapes), x


# ---------------------------------------------------------------------------------------
# Signal levels: six steps of five bars, 28 x 24 at 96 dpi, keyed RGB(230, 230, 230).

SIGNAL_KEY = (230, 230, 230)
SIGNAL_ON = ((70, 190, 95), (25, 135, 60))
SIGNAL_OFF = (198, 202, 208)


def signal_level(level, scale):
    c = Canvas(round(28 * scale), round(24 * scale), scale)
    for i in range(5):
        x0 = 1.5 + i * 5.2
        top = 22.5 - (4.5 + i * 4.2)
        bar = Box(x0, top, x0 + 4.0, 22.5, 0.9)
        if i < level:
            c.fill(bar, vertical(SIGNAL_ON[0], SIGNAL_ON[1], top, 22.5))
        else:
            c.fill(bar, SIGNAL_OFF)
    return c.rgb(FACE, SIGNAL_KEY)


# ---------------------------------------------------------------------------------------
# Toolbar: six 40 x 40 glyphs at 96 dpi, in order: easy-connection apply and cancel,
# search again, property, settings, help. Normal strips keyed RGB(216, 216, 216), the
# disabled ones (grey, faded) keyed RGB(200, 200, 216).

TOOLBAR_KEY = (216, 216, 216)
TOOLBAR_DISABLED_KEY = (200, 200, 216)


def badge(c, cx, cy, r, colour, symbol):
    c.fill(Circle(cx, cy, r + 1.2), FACE)
    c.fill(Circle(cx, cy, r), vertical(tuple(min(255, v + 40) for v in colour), colour, cy - r, cy + r))
    c.fill(symbol, WHITE)


def tool_easy_apply(c):
    c.fill(wifi_fan(17, 27, 20, 3.4), vertical((70, 150, 235), BLUE_DARK, 7, 29))
    check = Line(24.5, 29.5, 27.5, 32.5, 2.4) | Line(27.5, 32.5, 33, 26.5, 2.4)
    badge(c, 29, 29.5, 7.5, GREEN, check)


def tool_easy_cancel(c):
    c.fill(wifi_fan(17, 27, 20, 3.4), vertical((70, 150, 235), BLUE_DARK, 7, 29))
    cross = Line(26, 26.5, 32, 32.5, 2.4) | Line(32, 26.5, 26, 32.5, 2.4)
    badge(c, 29, 29.5, 7.5, RED, cross)


def tool_search(c):
    c.fill(Line(24.5, 24.5, 33.5, 33.5, 5.5), vertical((110, 90, 70), (70, 55, 40), 24, 34))
    c.fill(Circle(17, 17, 10.5), (225, 238, 250))
    c.fill(Ring(17, 17, 10.5, 3.2), vertical((95, 110, 130), INK, 6, 28))
    c.fill(Arc(17, 17, 5.2, 120, 390, 2.0), BLUE)
    c.fill(Polygon([(11.2, 13.4), (15.8, 14.2), (12.0, 18.6)]), BLUE)


def tool_property(c):
    page = Polygon([(8, 5), (25, 5), (32, 12), (32, 35), (8, 35)])
    c.fill(page, INK)
    c.fill(Polygon([(9.6, 6.6), (24.3, 6.6), (30.4, 12.7), (30.4, 33.4), (9.6, 33.4)]), vertical((255, 255, 255), (232, 238, 246), 6, 34))
    c.fill(Polygon([(24.3, 6.6), (24.3, 12.7), (30.4, 12.7)]), (200, 208, 220))
    for i, length in enumerate((14, 10, 12, 7)):
        c.fill(Box(12.5, 15 + i * 4.2, 12.5 + length, 16.6 + i * 4.2, 0.6), (120, 135, 155))
    c.fill(Circle(29, 32.5, 7.5 + 1.2), FACE)
    c.fill(Circle(29, 32.5, 7.5), vertical((90, 165, 240), BLUE, 25, 40))
    c.fill(Circle(29, 28.9, 1.3) | Box(27.9, 31.2, 30.1, 36.6, 0.5), WHITE)


def gear(cx, cy, outer, inner, teeth, hole):
    body = Circle(cx, cy, inner)
    tooth = Box(cx - outer * 0.17, cy - outer, cx + outer * 0.17, cy, outer * 0.06)
    shapes = [body] + [Rotate(tooth, i * 360 / teeth, cx, cy) for i in range(teeth)]
    return Union(*shapes) - Circle(cx, cy, hole)


def tool_settings(c):
    c.fill(gear(20, 20, 16, 12, 8, 5), vertical((150, 162, 178), (75, 88, 108), 4, 36))
    c.fill(Ring(20, 20, 5, 1.2), (60, 70, 88))


def tool_help(c):
    c.fill(Circle(20, 20, 15.5), vertical((90, 165, 240), (25, 90, 180), 4, 36))
    question = Arc(20, 15, 5.0, -90, 160, 3.2) | Line(20, 20, 20, 22.5, 3.2)
    c.fill(question, WHITE)
    c.fill(Circle(20, 28, 2.0), WHITE)


TOOL_GLYPHS = (tool_easy_apply, tool_easy_cancel, tool_search, tool_property, tool_settings, tool_help)


def faded(r, g, b):
    grey = 0.3 * r + 0.59 * g + 0.11 * b
    return tuple(grey + (200 - grey) * 0.45 for _ in range(3))


def toolbar_strip(scale, disabled):
    strips = []
    for draw in TOOL_GLYPHS:
        c = Canvas(round(40 * scale), round(40 * scale), scale)
        draw(c)
        if disabled:
            c.map(faded)
        strips.append(c.rgb(FACE, TOOLBAR_DISABLED_KEY if disabled else TOOLBAR_KEY))
    return side_by_side(strips)


# ---------------------------------------------------------------------------------------
# Device icons: 21 icons of 48 x 48 at 96 dpi on a white key. Icon n < 19 stands for row
# n of the program's USB class table; 19 is a unit without devices, 20 the DAC amplifier.
# Each is a coloured tile with a light glyph, so both colour and shape tell them apart.


def dev_generic(c):  # 0x00: interface-defined class: the USB mark
    c.fill(usb_trident(24, 11, 27, 2.4), GLYPH)


def dev_audio(c):  # headphones
    c.fill(Arc(24, 26, 11, 0, 180, 3.2), GLYPH)
    c.fill(Box(11, 24, 18, 36, 2.5) | Box(30, 24, 37, 36, 2.5), GLYPH)


def dev_communications(c):  # telephone handset
    handset = Arc(24, 30, 13, 30, 150, 4.2) | Rotate(Box(8.5, 20, 16.5, 27.5, 2.5), 25, 12.5, 23.5) | Rotate(Box(31.5, 20, 39.5, 27.5, 2.5), -25, 35.5, 23.5)
    c.fill(handset, GLYPH)
    c.fill(Box(16, 31, 32, 37, 2.0), GLYPH)


def dev_hid(c):  # mouse
    c.fill(Box(16, 10, 32, 38, 8), GLYPH)
    c.fill(Line(24, 10, 24, 20, 1.4) | Line(16, 20.5, 32, 20.5, 1.4), (205, 110, 25))
    c.fill(Box(22.6, 13, 25.4, 18, 1.4), (205, 110, 25))


def dev_physical(c):  # joystick
    c.fill(Box(12, 31, 36, 38, 2.5), GLYPH)
    c.fill(Line(24, 32, 24, 19, 3.2), GLYPH)
    c.fill(Circle(24, 15, 5.5), GLYPH)
    c.fill(Circle(31, 34.5, 1.6), (180, 60, 40))


def dev_image(c):  # still camera
    c.fill(Box(9, 16, 39, 36, 3.5) | Box(18, 12, 29, 18, 2), GLYPH)
    c.fill(Circle(24, 26, 7.5), (30, 95, 180))
    c.fill(Circle(24, 26, 4.5), GLYPH)
    c.fill(Circle(34, 20, 1.4), (30, 95, 180))


def dev_printer(c):
    c.fill(Box(16, 9, 32, 20), GLYPH)
    c.fill(Box(9, 18, 39, 32, 3), GLYPH)
    c.fill(Box(14, 27, 34, 29), (60, 75, 95))
    c.fill(Box(16, 29, 32, 39), GLYPH)
    c.fill(Line(19, 33, 29, 33, 1.2) | Line(19, 36, 26, 36, 1.2), (120, 135, 155))
    c.fill(Circle(34, 22.5, 1.3), (60, 200, 90))


def dev_mass_storage(c):  # USB flash drive
    c.fill(Box(18, 7, 30, 17), GLYPH)
    c.fill(Box(20.5, 10, 22.5, 12.5) | Box(25.5, 10, 27.5, 12.5), (35, 130, 65))
    c.fill(Box(15, 16, 33, 41, 3.5), GLYPH)
    c.fill(Box(20, 27, 28, 31, 1), (35, 130, 65))


def dev_hub(c):  # one port branching to three
    ends = ((36, 13), (36, 24), (36, 35))
    for x, y in ends:
        c.fill(Line(14, 24, 22, 24, 2.6) | Line(22, 24, x - 4, y, 2.6), GLYPH)
        c.fill(Box(x - 4, y - 3.5, x + 3, y + 3.5, 1.2), GLYPH)
    c.fill(Circle(12, 24, 5), GLYPH)


def dev_cdc_data(c):  # data both ways
    c.fill(Line(12, 18, 33, 18, 3.2) | Polygon([(38, 18), (31, 12), (31, 24)]), GLYPH)
    c.fill(Line(15, 30, 36, 30, 3.2) | Polygon([(10, 30), (17, 24), (17, 36)]), GLYPH)


def dev_smart_card(c):
    c.fill(Box(8, 13, 40, 35, 3), GLYPH)
    c.fill(Box(12.5, 19, 22.5, 27, 1.5), (215, 170, 50))
    c.fill(Line(12.5, 23, 22.5, 23, 0.8) | Line(17.5, 19, 17.5, 27, 0.8), (150, 110, 20))
    c.fill(Line(12.5, 31, 30, 31, 1.4) | Line(27, 20, 35, 20, 1.4), (175, 135, 40))


def dev_security(c):  # padlock
    c.fill(Arc(24, 20, 7, 0, 180, 3.4) | Line(17, 20, 17, 23, 3.4) | Line(31, 20, 31, 23, 3.4), GLYPH)
    c.fill(Box(12, 22, 36, 39, 3), GLYPH)
    c.fill(Circle(24, 28.5, 2.6) | Polygon([(22.6, 29), (25.4, 29), (26.2, 35), (21.8, 35)]), (150, 30, 55))


def dev_video(c):  # video camera
    c.fill(Box(7, 16, 31, 34, 3.5), GLYPH)
    c.fill(Polygon([(30, 22), (41, 15.5), (41, 34.5), (30, 28)]), GLYPH)
    c.fill(Circle(13, 22, 2.2), (200, 50, 50))


def dev_healthcare(c):  # heart with a pulse line
    heart = Union(Circle(18, 19, 7), Circle(30, 19, 7), Polygon([(11.6, 21.8), (36.4, 21.8), (24, 37)]))
    c.fill(heart, GLYPH)
    pulse = [(9, 24), (17, 24), (20, 19), (24, 30), (27, 22), (29, 24), (39, 24)]
    c.fill(Union(*[Line(*pulse[i], *pulse[i + 1], 1.8) for i in range(len(pulse) - 1)]), (215, 60, 90))


def dev_diagnostic(c):  # wrench
    head = Circle(31, 17, 8) - (Circle(31, 17, 3.6) | Rotate(Box(29, 4, 33, 17), -45, 31, 17))
    c.fill(Line(26, 22, 12, 36, 5.5) | head, GLYPH)


def dev_wireless(c):  # antenna sending waves
    c.fill(Line(24, 19, 24, 38, 3) | Box(17, 36, 31, 39.5, 1.5), GLYPH)
    c.fill(Circle(24, 17, 3), GLYPH)
    for r in (7.5, 13):
        c.fill(Arc(24, 17, r, 130, 230, 2.4) | Arc(24, 17, r, -50, 50, 2.4), GLYPH)


def dev_misc(c):  # four squares
    for x, y in ((11, 11), (26, 11), (11, 26), (26, 26)):
        c.fill(Box(x, y, x + 11, y + 11, 2.5), GLYPH)


def dev_application(c):  # application window
    c.fill(Box(8, 10, 40, 38, 3), GLYPH)
    c.fill(Box(11, 17, 37, 35, 1), (30, 120, 130))
    c.fill(Circle(12.5, 13.5, 1.3) | Circle(16.5, 13.5, 1.3), (30, 120, 130))
    c.fill(Line(15, 22, 29, 22, 1.6) | Line(15, 26.5, 33, 26.5, 1.6) | Line(15, 31, 24, 31, 1.6), GLYPH)


def dev_vendor(c):  # tag
    tag = Polygon([(10, 10), (24, 10), (39, 25), (25, 39), (10, 24)])
    c.fill(tag - Circle(16.5, 16.5, 3), GLYPH)


def dev_no_device(c):  # a unit with an empty port
    c.fill(Line(33, 24, 33, 11, 2.4) | Circle(33, 10, 2.2), (95, 100, 110))
    c.fill(Box(9, 24, 39, 38, 3), (95, 100, 110))
    c.fill(Box(13.5, 28.5, 24.5, 33.5, 1), (215, 218, 224))
    c.fill(Circle(34, 31, 1.6), (215, 218, 224))


def dev_dac(c):  # amplifier: knob, level lamps, output jacks
    c.fill(Box(7, 13, 41, 35, 3), (70, 70, 82))
    c.fill(Circle(18, 24, 7.2), vertical((245, 215, 140), (195, 150, 55), 17, 31))
    c.fill(Line(18, 24, 14, 19.5, 1.8), (70, 70, 82))
    for i in range(4):
        c.fill(Box(28 + i * 2.8, 18, 29.6 + i * 2.8, 22.5, 0.4), (110, 220, 120) if i < 3 else (240, 90, 70))
    c.fill(Ring(30, 29.5, 2.2, 1.5) | Ring(36, 29.5, 2.2, 1.5), (220, 185, 95))
    c.fill(Box(10, 35, 14, 38) | Box(34, 35, 38, 38), (70, 70, 82))


DEVICE_ICONS = (
    (dev_generic, (105, 115, 130)),
    (dev_audio, (135, 75, 185)),
    (dev_communications, (0, 140, 140)),
    (dev_hid, (235, 125, 30)),
    (dev_physical, (190, 70, 50)),
    (dev_image, (35, 110, 205)),
    (dev_printer, (75, 90, 110)),
    (dev_mass_storage, (45, 150, 75)),
    (dev_hub, (165, 105, 45)),
    (dev_cdc_data, (75, 85, 185)),
    (dev_smart_card, (200, 150, 25)),
    (dev_security, (170, 35, 60)),
    (dev_video, (195, 50, 140)),
    (dev_healthcare, (230, 80, 110)),
    (dev_diagnostic, (120, 130, 40)),
    (dev_wireless, (30, 160, 210)),
    (dev_misc, (110, 100, 140)),
    (dev_application, (20, 110, 120)),
    (dev_vendor, (60, 60, 70)),
    (dev_no_device, (212, 214, 220)),
    (dev_dac, (30, 30, 36)),
)


def device_icon(draw, colour, scale):
    c = Canvas(round(48 * scale), round(48 * scale), scale)
    light = tuple(min(255, v + 45) for v in colour)
    c.fill(Box(2.5, 2.5, 45.5, 45.5, 8), vertical(light, colour, 2.5, 45.5))
    draw(c)
    return c.rgb(WHITE, WHITE)


def device_strip(scale):
    return side_by_side([device_icon(draw, colour, scale) for draw, colour in DEVICE_ICONS])


# ---------------------------------------------------------------------------------------
# Banner under the main dialog's toolbar, 456 x 44 at 96 dpi: a little narrower than the
# dialog, whose static centres it and fills the rest with the top-left pixel (Windows)
# or the dialog's face (Wine), both the face colour here.


def banner(scale):
    w, h = 456, 44
    c = Canvas(round(w * scale), round(h * scale), scale)
    c.fill(Box(0, 0, w, h), FACE)
    card = Box(0.5, 0.5, w - 0.5, h - 0.5, 6)
    c.fill(card, horizontal(BLUE_DARK, TEAL, 0, w))
    c.fill(Intersect(card, Box(0, 0, w, h * 0.45)), (255, 255, 255), 0.07)
    for i, r in enumerate((40, 70, 100, 130)):
        c.fill(Intersect(card, Ring(w - 20, h + 30, r, 7)), (255, 255, 255), 0.10 - i * 0.018)
    name, right = word_tandrel(20, 32, 15, 3.6)
    c.fill(name, (255, 255, 255))
    c.fill(wifi_fan(right + 22, 31, 19, 2.6), (150, 220, 235))
    c.fill(usb_trident(w - 40, 8, 28, 2.2), (255, 255, 255), 0.85)
    return c.rgb(FACE)


# ---------------------------------------------------------------------------------------
# About box picture, 112 x 112 at 96 dpi, on the box's white background: a wireless
# unit sending to the PC, under the product's Wi-Fi and USB marks.


def about(scale):
    s = 112
    c = Canvas(round(s * scale), round(s * scale), scale)
    c.fill(Box(0, 0, s, s), WHITE)
    card = Box(1, 1, s - 1, s - 1, 12)
    c.fill(card, vertical(TEAL, BLUE_DARK, 0, s))
    for i, r in enumerate((30, 52, 74)):
        c.fill(Intersect(card, Ring(s / 2, s + 8, r, 8)), (255, 255, 255), 0.09 - i * 0.02)
    c.fill(wifi_fan(s / 2, 50, 34, 5.2), (255, 255, 255))
    c.fill(Box(28, 64, 84, 88, 5), (255, 255, 255))
    c.fill(Box(34, 71, 54, 79, 1.5), (60, 120, 170))
    c.fill(Circle(72, 76, 3), GREEN)
    c.fill(Circle(62, 76, 1.6), (160, 175, 190))
    c.fill(Line(34, 95, 78, 95, 2.2), (255, 255, 255), 0.6)
    return c.rgb(WHITE)


# ---------------------------------------------------------------------------------------
# Program icon: a blue tile with the Wi-Fi mark, 16, 32 and 48 pixels with alpha. The
# small size uses heavier strokes so the mark stays readable.


def app_icon(size):
    scale = size / 32
    c = Canvas(size, size, scale)
    tile = Box(1, 1, 31, 31, 6.5)
    c.fill(tile, vertical((60, 150, 235), BLUE_DARK, 1, 31))
    c.fill(Intersect(tile, Box(0, 0, 32, 13)), (255, 255, 255), 0.10)
    if size <= 16:
        c.fill(wifi_fan(16, 24, 19, 3.6, arcs=2, spread=48), (255, 255, 255))
    else:
        c.fill(wifi_fan(16, 23.5, 18, 2.6), (255, 255, 255))
    return c.rgba()


# ---------------------------------------------------------------------------------------
# Progress animation, 240 x 40: a PC and a wireless unit on white, waves leaving the
# unit's antenna and a pulse of dots running between the two; 12 frames of 100 ms.

ANIMATION_FRAMES = 12


def animation_frame(n):
    w, h = 240, 40
    c = Canvas(w, h, 1.0)
    c.fill(Box(0, 0, w, h), WHITE)
    # PC: monitor and stand.
    c.fill(Box(22, 6, 58, 30, 2.5), INK)
    c.fill(Box(25, 9, 55, 27, 1), vertical((110, 180, 240), (40, 110, 200), 9, 27))
    c.fill(Box(36, 30, 44, 34) | Box(30, 33.5, 50, 36, 1), INK)
    # Unit: box with antenna and lamps.
    c.fill(Line(208, 18, 208, 11, 2) | Circle(208, 10, 1.8), INK)
    c.fill(Box(182, 17, 218, 35, 3), vertical((95, 105, 120), (55, 62, 75), 17, 35))
    c.fill(Box(187, 25, 199, 29, 1), (205, 210, 218))
    c.fill(Circle(211, 27, 1.7), GREEN if n % 2 == 0 else (120, 200, 135))
    # Waves from the antenna, one ring growing per frame.
    for k in range(2):
        t = ((n + k * ANIMATION_FRAMES / 2) % ANIMATION_FRAMES) / ANIMATION_FRAMES
        r = 4 + t * 10
        c.fill(Arc(208, 10, r, 140, 220, 1.6) | Arc(208, 10, r, -40, 40, 1.6), BLUE, 1.0 - t)
    # Dots between the two; the bright pulse travels from the unit to the PC.
    dots = 11
    for i in range(dots):
        x = 170 - i * (100 / (dots - 1))
        dist = min(abs(i - n), dots + 1 - abs(i - n))
        strength = max(0.0, 1.0 - dist / 2.5)
        colour = tuple(int(round(a + (b - a) * strength)) for a, b in zip((200, 215, 232), BLUE))
        c.fill(Circle(x, 21, 2.0 + 1.2 * strength), colour)
    return c.rgb(WHITE)


# ---------------------------------------------------------------------------------------


def pictures():
    """Every picture file by its path under app/res/pictures/."""
    files = {}
    sizes = dict(zip(SCALES, ("40", "50", "60", "80")))
    for scale in SCALES:
        files[f"toolbar-{sizes[scale]}.bmp"] = bmp24(toolbar_strip(scale, False))
        files[f"toolbar-disabled-{sizes[scale]}.bmp"] = bmp24(toolbar_strip(scale, True))
        pct = round(scale * 100)
        files[f"banner-{pct}.bmp"] = bmp24(banner(scale))
        files[f"about-{pct}.bmp"] = bmp24(about(scale))
        files[f"devices-{round(48 * scale)}.bmp"] = bmp24(device_strip(scale))
        for level in range(6):
            files[f"signal-{round(28 * scale)}-{level}.bmp"] = bmp24(signal_level(level, scale))
    files["Tandrel.ico"] = ico([app_icon(16), app_icon(32), app_icon(48)])
    files["searching.avi"] = avi8([animation_frame(n) for n in range(ANIMATION_FRAMES)], 100)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with the files on disk instead of writing")
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent / "app" / "res" / "pictures")
    args = parser.parse_args()
    files = pictures()
    if args.check:
        stale = sorted(name for name, data in files.items() if not (args.out / name).is_file() or (args.out / name).read_bytes() != data)
        extra = sorted(p.name for p in args.out.glob("*") if p.name not in files) if args.out.is_dir() else []
        for name in stale:
            print(f"differs from a fresh drawing: {name}")
        for name in extra:
            print(f"not drawn by this script: {name}")
        return 1 if stale or extra else 0
    args.out.mkdir(parents=True, exist_ok=True)
    for name, data in sorted(files.items()):
        (args.out / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
