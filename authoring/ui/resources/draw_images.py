#!/usr/bin/env python3
"""Draws the program's images (buttons, toolbar, tree, icon, splash) and
writes them as PNG files into images/, one file per image name.

Standard library only: shapes are tested per pixel on a grid of sub-samples,
so edges come out smooth, and the files are written with zlib and struct.
The output is the same on every run; run it again after changing a picture:

    python3 draw_images.py
"""

import math
import os
import struct
import zlib

SUBSAMPLES = 4

INK = (40, 40, 48)
PAPER = (255, 255, 255)
FOLDER = (240, 196, 72)
FOLDER_DARK = (176, 128, 30)
FOLDER_LIGHT = (252, 222, 128)
WAVE = (24, 70, 180)
LOOP_START = (30, 60, 230)
LOOP_END = (220, 40, 40)
ENVELOPE = (224, 110, 20)
RANGE = (221, 221, 162)
RANGE_DARK = (120, 120, 60)
LANE = (200, 200, 200)
PLUS = (36, 150, 56)
REMOVE = (210, 40, 40)
PLAY = (36, 150, 56)
STOP = (60, 60, 70)
DISABLED = (165, 165, 165)
DISK = (70, 100, 160)
NAVY = (28, 48, 108)


class Canvas:
    """RGBA picture with straight alpha; shapes are predicates over points."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0:
            return
        r, g, b, a = self.pixels[y][x]
        out = alpha + a * (1.0 - alpha)
        mix = lambda s, d: (s * alpha + d * a * (1.0 - alpha)) / out
        self.pixels[y][x] = (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out)

    def fill(self, inside, box, colour, opacity=1.0):
        """Blends `colour` where `inside(x, y)` holds, within box (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        step = 1.0 / SUBSAMPLES
        offsets = [(i + 0.5) * step for i in range(SUBSAMPLES)]
        total = SUBSAMPLES * SUBSAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = sum(1 for oy in offsets for ox in offsets if inside(px + ox, py + oy))
                self.blend(px, py, colour, opacity * hits / total)

    def rect(self, x0, y0, x1, y1, colour, opacity=1.0):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour, opacity)

    def framed_rect(self, x0, y0, x1, y1, face, edge, width=1.0):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + width, y0 + width, x1 - width, y1 - width, face)

    def ellipse(self, cx, cy, rx, ry, colour):
        inside = lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
        self.fill(inside, (cx - rx, cy - ry, cx + rx, cy + ry), colour)

    def polygon(self, points, colour, opacity=1.0):
        def inside(x, y):
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                (xi, yi), (xj, yj) = points[i], points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), colour, opacity)

    def polyline(self, points, width, colour):
        """A stroke with round caps and joins."""
        half = width / 2.0
        segments = list(zip(points, points[1:]))

        def near(x, y):
            return any(segment_distance(x, y, a, b) <= half for a, b in segments)

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(near, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half), colour)

    def curve(self, function, slope, x0, x1, width, colour):
        """The graph of y = function(x) from x0 to x1 as a stroke."""
        half = width / 2.0

        def near(x, y):
            if x < x0 or x > x1:
                return False
            return abs(y - function(x)) <= half * math.sqrt(1.0 + slope(x) ** 2)

        ys = [function(x0 + (x1 - x0) * i / 64.0) for i in range(65)]
        self.fill(near, (x0, min(ys) - 2 * width, x1, max(ys) + 2 * width), colour)

    def png(self):
        rows = bytearray()
        for row in self.pixels:
            rows.append(0)
            for r, g, b, a in row:
                rows.extend(round(v) for v in (r, g, b))
                rows.append(round(a * 255.0))
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


# Glyphs of the tree and the toolbar, drawn into a square at (ox, oy) of
# side `size` (16 for a full icon, smaller beside an insert badge).

class Frame:
    def __init__(self, ox, oy, size):
        self.ox, self.oy, self.k = ox, oy, size / 16.0

    def p(self, x, y):
        return (self.ox + x * self.k, self.oy + y * self.k)

    def pts(self, points):
        return [self.p(x, y) for x, y in points]

    def w(self, width):
        return width * self.k


def glyph_folder(c, f):
    c.polygon(f.pts([(1, 3), (6, 3), (7.5, 5), (15, 5), (15, 14), (1, 14)]), FOLDER_DARK)
    c.polygon(f.pts([(2, 4), (5.6, 4), (7, 6), (14, 6), (14, 13), (2, 13)]), FOLDER)
    c.rect(*f.p(2, 7), *f.p(14, 8), FOLDER_LIGHT)


def glyph_instrument(c, f):
    c.rect(*f.p(0, 2), *f.p(16, 14), INK)
    c.rect(*f.p(1, 3), *f.p(15, 13), PAPER)
    for x in (5, 10):
        c.rect(*f.p(x, 3), *f.p(x + 1, 13), INK)
        c.rect(*f.p(x - 1, 3), *f.p(x + 2, 9), INK)


def glyph_region(c, f):
    c.framed_rect(*f.p(1, 2), *f.p(11, 7), RANGE, INK, f.w(1))
    c.framed_rect(*f.p(5, 9.5), *f.p(15, 14.5), (214, 214, 214), INK, f.w(1))


def glyph_envelope(c, f):
    c.rect(*f.p(1, 14), *f.p(15, 15), INK)
    c.polyline(f.pts([(1.5, 13.5), (5, 2.5), (8, 7), (11, 7), (14.5, 13.5)]), f.w(1.8), ENVELOPE)
    for x, y in ((5, 2.5), (8, 7), (11, 7)):
        c.ellipse(*f.p(x, y), f.w(1.5), f.w(1.5), INK)


def wave_stroke(c, f, top, bottom, colour, width=2.0):
    middle, amplitude = (top + bottom) / 2.0, (bottom - top) / 2.0
    func = lambda x: f.oy + f.k * (middle - amplitude * math.sin((x - f.ox) / f.k / 13.0 * 2 * math.pi
                                                              - 0.3) * (1.0 - 0.35 * (x - f.ox) / f.k / 16.0))
    slope = lambda x: (func(x + 0.01) - func(x - 0.01)) / 0.02
    c.curve(func, slope, f.ox + f.k * 1.0, f.ox + f.k * 15.0, f.w(width), colour)


def glyph_wave(c, f):
    c.rect(*f.p(1, 7.6), *f.p(15, 8.4), LANE)
    wave_stroke(c, f, 2, 14, WAVE)


def glyph_wave_setting(c, f):
    c.rect(*f.p(1, 7.6), *f.p(15, 8.4), LANE)
    wave_stroke(c, f, 3.5, 12.5, WAVE, 1.8)
    c.rect(*f.p(3, 1), *f.p(5, 15), LOOP_START)
    c.rect(*f.p(11, 1), *f.p(13, 15), LOOP_END)


def glyph_note(c, f):
    c.ellipse(*f.p(5, 12), f.w(3.2), f.w(2.4), NAVY)
    c.rect(*f.p(7.2, 2), *f.p(8.4, 12), NAVY)
    c.polygon(f.pts([(8.4, 2), (13, 5), (13, 7.5), (8.4, 5)]), NAVY)


def glyph_page(c, f):
    c.polygon(f.pts([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]), INK)
    c.polygon(f.pts([(4, 2), (9.5, 2), (12, 4.5), (12, 14), (4, 14)]), PAPER)
    c.polygon(f.pts([(9.5, 1.5), (9.5, 4.5), (12.5, 4.5)]), INK)
    c.polygon(f.pts([(10.3, 2.5), (10.3, 3.7), (11.5, 3.7)]), (235, 235, 235))


def glyph_open(c, f):
    c.polygon(f.pts([(1, 3), (6, 3), (7.5, 5), (13, 5), (13, 14), (1, 14)]), FOLDER_DARK)
    c.polygon(f.pts([(2, 4), (5.6, 4), (7, 6), (12, 6), (12, 13), (2, 13)]), FOLDER)
    c.polygon(f.pts([(1, 14), (4, 8), (16, 8), (13, 14)]), FOLDER_DARK)
    c.polygon(f.pts([(2.2, 13.3), (4.6, 8.8), (14.6, 8.8), (12.4, 13.3)]), FOLDER_LIGHT)


def glyph_save(c, f):
    c.polygon(f.pts([(1, 1), (13, 1), (15, 3), (15, 15), (1, 15)]), DISK)
    c.rect(*f.p(4, 1), *f.p(12, 6), (230, 230, 236))
    c.rect(*f.p(9, 2), *f.p(11, 5), DISK)
    c.rect(*f.p(3, 9), *f.p(13, 15), PAPER)
    c.rect(*f.p(4.5, 11), *f.p(11.5, 11.8), LANE)
    c.rect(*f.p(4.5, 13), *f.p(11.5, 13.8), LANE)


def glyph_remove(c, f):
    c.polyline(f.pts([(3, 3), (13, 13)]), f.w(3.2), REMOVE)
    c.polyline(f.pts([(13, 3), (3, 13)]), f.w(3.2), REMOVE)


def arrow_badge(c):
    c.polygon([(8, 10), (12, 10), (12, 7.5), (16, 12), (12, 16.5), (12, 14), (8, 14)], PAPER)
    c.polygon([(9, 11), (13, 11), (13, 9.5), (15.2, 12), (13, 14.5), (13, 13), (9, 13)], PLUS)


def plus_badge(c):
    c.rect(10, 8, 14, 16, PAPER)
    c.rect(8, 10, 16, 14, PAPER)
    c.rect(11, 9, 13, 15, PLUS)
    c.rect(9, 11, 15, 13, PLUS)


def icon(draw, size=16):
    c = Canvas(size, size)
    draw(c, Frame(0, 0, size))
    return c


def insert_icon(draw):
    c = Canvas(16, 16)
    draw(c, Frame(0, 0, 16))
    plus_badge(c)
    return c


def convertor_icon():
    c = Canvas(16, 16)
    glyph_note(c, Frame(0, 0, 14))
    arrow_badge(c)
    return c


def play_button(colour):
    c = Canvas(12, 12)
    c.polygon([(2.5, 1), (11, 6), (2.5, 11)], colour)
    return c


def stop_button(colour):
    c = Canvas(12, 12)
    c.rect(2, 2, 10, 10, colour)
    return c


def app_icon():
    c = Canvas(32, 32)
    radius = 5.0

    def rounded(x, y):
        cx, cy = min(max(x, 1 + radius), 31 - radius), min(max(y, 1 + radius), 31 - radius)
        return math.hypot(x - cx, y - cy) <= radius

    c.fill(rounded, (1, 1, 31, 31), NAVY)
    f = Frame(4, 2, 24)
    wave_stroke(c, f, 1.5, 10.5, (250, 250, 250), 1.5)
    c.rect(4, 19, 28, 29, PAPER)
    for x in (10, 16, 22):
        c.rect(x - 0.5, 19, x + 0.5, 29, NAVY)
    for x in (10, 22):
        c.rect(x - 2, 19, x + 2, 25, NAVY)
    return c


LETTERS = {
    "M": [[(0, 1), (0, 0), (0.4, 0.62), (0.8, 0), (0.8, 1)]],
    "E": [[(0.66, 0), (0, 0), (0, 1), (0.66, 1)], [(0, 0.5), (0.55, 0.5)]],
    "L": [[(0, 0), (0, 1), (0.62, 1)]],
    "V": [[(0, 0), (0.4, 1), (0.8, 0)]],
    "A": [[(0, 1), (0.4, 0), (0.8, 1)], [(0.15, 0.64), (0.65, 0.64)]],
    "N": [[(0, 1), (0, 0), (0.72, 1), (0.72, 0)]],
}


def letter_width(letter):
    return max(x for stroke in LETTERS[letter] for x, _ in stroke)


def draw_word(c, word, centre_x, top, height, stroke, spacing, colour):
    widths = [letter_width(ch) * height for ch in word]
    x = centre_x - (sum(widths) + spacing * (len(word) - 1)) / 2.0
    for ch, width in zip(word, widths):
        for line in LETTERS[ch]:
            c.polyline([(x + px * height, top + py * height) for px, py in line], stroke, colour)
        x += width + spacing


def splash():
    width, height, band = 400, 300, 52
    c = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            if y < band:
                t = y / float(band)
                colour = tuple(a + (b - a) * t for a, b in zip((24, 40, 96), (52, 86, 170)))
            else:
                colour = (247, 247, 240)
            c.pixels[y][x] = colour + (1.0,)
    c.rect(0, band, width, band + 3, RANGE)
    func = lambda x: band / 2.0 + 15 * math.sin(x / 23.0) * math.exp(-((x - 200) / 150.0) ** 2)
    slope = lambda x: (func(x + 0.01) - func(x - 0.01)) / 0.02
    c.curve(func, slope, 0, width, 2.2, (200, 214, 250))
    draw_word(c, "MELVANE", width / 2.0, 100, 46, 7.0, 13, NAVY)
    keys_left, keys_top, keys_bottom, key = 46, 166, 192, 11.0
    c.rect(keys_left - 1, keys_top - 1, keys_left + 28 * key + 1, keys_bottom + 1, INK)
    for k in range(28):
        left = keys_left + k * key
        c.rect(left, keys_top, left + key - 1, keys_bottom, RANGE if 9 <= k <= 13 else PAPER)
    for k in range(28):
        if k % 7 in (1, 2, 4, 5, 6):
            x = keys_left + k * key
            c.rect(x - 3.5, keys_top, x + 3, keys_top + 15, INK)
    return c


def images():
    yield "APP_PLAY", play_button(PLAY)
    yield "APP_PLAY_DESABLED", play_button(DISABLED)
    yield "APP_STOP", stop_button(STOP)
    yield "APP_STOP_DESABLED", stop_button(DISABLED)
    yield "TREE_ART", icon(glyph_envelope)
    yield "TREE_WAVE", icon(glyph_wave)
    yield "TREE_INSTRU", icon(glyph_instrument)
    yield "TREE_REGION", icon(glyph_region)
    yield "TREE_FOLDER", icon(glyph_folder)
    yield "TREE_WAVE_PARAM", icon(glyph_wave_setting)
    yield "APP_BAR_DLS", convertor_icon()
    yield "APP_BAR_NEW", icon(glyph_page)
    yield "APP_BAR_OPEN", icon(glyph_open)
    yield "APP_BAR_SAVE", icon(glyph_save)
    yield "APP_BAR_INSTR", insert_icon(glyph_instrument)
    yield "APP_BAR_REGION", insert_icon(glyph_region)
    yield "APP_BAR_ART", insert_icon(glyph_envelope)
    yield "APP_BAR_WAVEP", insert_icon(glyph_wave_setting)
    yield "APP_BAR_WAVE", insert_icon(glyph_wave)
    yield "APP_BAR_REMOVE", icon(glyph_remove)
    yield "APP_ICON", app_icon()
    yield "SPLASH_BMP", splash()


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(folder, exist_ok=True)
    for name, canvas in images():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(canvas.png())


if __name__ == "__main__":
    main()
