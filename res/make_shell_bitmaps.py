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
