#!/usr/bin/env python3
"""Draws the shell's connection icons (20 x 20): 130 connected (green
plug), 131 connecting (amber), 132 offline (grey), as PNG files in
res/bitmaps. Run once; the files are committed."""
import os, struct, zlib

def png(path, w, h, pixels):
    raw = b''.join(b'\x00' + bytes(c for p in pixels[y * w:(y + 1) * w] for c in p) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

def icon(fill, mark):
    w = h = 20
    px = []
    for y in range(h):
        for x in range(w):
            d = (x - 9.5) ** 2 + (y - 9.5) ** 2
            if d <= 64:
                c = fill
            elif d <= 81:
                c = (40, 40, 40)
            else:
                c = (0, 64, 128)  # the band's dark blue
            px.append(c)
    for (x, y) in mark:
        px[y * w + x] = (255, 255, 255)
    return px

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'bitmaps')
os.makedirs(here, exist_ok=True)
tick = [(5 + i, 10 + i) for i in range(4)] + [(8 + i, 13 - i) for i in range(7)]
tick += [(x, y + 1) for (x, y) in tick]
dots = [(x, 10) for x in (6, 7, 10, 11, 14, 15)] + [(x, 11) for x in (6, 7, 10, 11, 14, 15)]
cross = [(6 + i, 6 + i) for i in range(8)] + [(13 - i, 6 + i) for i in range(8)]
cross += [(x + 1, y) for (x, y) in cross]
png(os.path.join(here, '130.png'), 20, 20, icon((0, 160, 60), tick))
png(os.path.join(here, '131.png'), 20, 20, icon((230, 150, 0), dots))
png(os.path.join(here, '132.png'), 20, 20, icon((130, 130, 130), cross))

# The command bar strips (toolbar<id>.png): toolbar 128 (eight 16 x 16 images) and 144 (seven
# 30 x 30 images, without the last): main menu, Function, Cache, Backward,
# Forward, Language, Delete, and an unused eighth button.
def glyph(kind, n):
    bg, fg = (236, 236, 236), (16, 48, 112)
    px = [[bg] * n for _ in range(n)]
    def put(x, y):
        if 0 <= x < n and 0 <= y < n:
            px[y][x] = fg
    def line(x0, y0, x1, y1, w=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(w):
                for dy in range(w):
                    put(x + dx, y + dy)
    def rect(x0, y0, x1, y1, w=1):
        line(x0, y0, x1, y0, w); line(x0, y1, x1, y1, w); line(x0, y0, x0, y1, w); line(x1, y0, x1, y1, w)
    s = lambda v: round(v * (n - 1) / 15)
    w = 1 if n < 20 else 2
    if kind == 'menu':
        for y in (4, 8, 12):
            line(s(2), s(y), s(13), s(y), w)
    elif kind == 'function':
        for (x, y) in ((2, 2), (9, 2), (2, 9), (9, 9)):
            rect(s(x), s(y), s(x + 4), s(y + 4), w)
    elif kind == 'cache':
        rect(s(5), s(2), s(13), s(10), w)
        rect(s(2), s(5), s(10), s(13), w)
    elif kind == 'back':
        line(s(3), s(8), s(12), s(8), w); line(s(3), s(8), s(7), s(4), w); line(s(3), s(8), s(7), s(12), w)
    elif kind == 'forward':
        line(s(3), s(8), s(12), s(8), w); line(s(12), s(8), s(8), s(4), w); line(s(12), s(8), s(8), s(12), w)
    elif kind == 'language':
        line(s(3), s(13), s(8), s(2), w); line(s(8), s(2), s(13), s(13), w); line(s(5), s(9), s(11), s(9), w)
    elif kind == 'delete':
        line(s(3), s(3), s(12), s(12), w); line(s(12), s(3), s(3), s(12), w)
    else:
        put(s(7), s(7)); put(s(8), s(8))
    return px

def strip(path, n, kinds):
    images = [glyph(k, n) for k in kinds]
    w = n * len(images)
    pixels = []
    for y in range(n):
        for img in images:
            pixels.extend(img[y])
    png(path, w, n, pixels)

kinds = ['menu', 'function', 'cache', 'back', 'forward', 'language', 'delete', 'none']
strip(os.path.join(here, 'toolbar128.png'), 16, kinds)
strip(os.path.join(here, 'toolbar144.png'), 30, kinds[:7])
