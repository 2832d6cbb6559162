#!/usr/bin/env python3
"""Draws the program's icon and writes it as res/Arvolt.ico.

One flat design at every size: a dark rounded square carrying a bright
"power" mark (a ring open at the top with a bar through the gap). Nine
uncompressed images: 48, 32 and 16 pixels at 4, 8 and 24 bits per pixel,
each a BITMAPINFOHEADER, a colour table (4 and 8 bits), the colour bitmap
and the 1-bit mask, rows bottom-up and padded to 32 bits.

Run by hand after changing the picture; the output is committed.
Usage: tools/make-icon.py [output path]
"""

import math
import os
import struct
import sys

BODY = (0x26, 0x32, 0x38)   # dark slate
MARK = (0x4C, 0xE6, 0x6A)   # bright green
SUPERSAMPLE = 4
SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)


def rounded_square_inside(x, y):
    """x, y in 0..1; the body is inset a little and has round corners."""
    inset, radius = 0.04, 0.2
    lo, hi = inset + radius, 1.0 - inset - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def power_mark_inside(x, y):
    cx, cy, ring, half = 0.5, 0.54, 0.25, 0.055
    # Ring, open over the top where the bar stands.
    r = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(x - cx, cy - y))  # 0 at the top
    if abs(r - ring) <= half and abs(angle) >= 38.0:
        return True
    # Ends of the ring are rounded.
    for sign in (-1.0, 1.0):
        a = math.radians(38.0 * sign)
        ex, ey = cx + ring * math.sin(a), cy - ring * math.cos(a)
        if math.hypot(x - ex, y - ey) <= half:
            return True
    # Bar with round caps, from above the ring to its centre.
    top, bottom = 0.2, 0.52
    by = min(max(y, top), bottom)
    return math.hypot(x - cx, y - by) <= half


def render(size):
    """Returns rows (top first) of (mark coverage 0..1, opaque flag)."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            body = mark = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if rounded_square_inside(x, y):
                        body += 1
                        if power_mark_inside(x, y):
                            mark += 1
            opaque = body * 2 >= n * n
            row.append((mark / body if body else 0.0, opaque))
        rows.append(row)
    return rows


def blend(t):
    return tuple(round(b + (m - b) * t) for b, m in zip(BODY, MARK))


def stride(bits):
    return (bits + 31) // 32 * 4


def image_bytes(size, depth):
    pixels = render(size)
    palette = []
    if depth <= 8:
        count = 1 << depth
        # Entry 0 is black for the masked-out pixels; the rest run from the
        # body colour to the mark colour.
        palette = [(0, 0, 0)] + [blend(i / (count - 2)) for i in range(count - 1)]

    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        bits = []
        line = bytearray()
        for t, opaque in row:
            if depth <= 8:
                bits.append(1 + round(t * (len(palette) - 2)) if opaque else 0)
            else:
                r, g, b = blend(t) if opaque else (0, 0, 0)
                line += bytes((b, g, r))
        if depth == 4:
            for i in range(0, size, 2):
                line.append(bits[i] << 4 | bits[i + 1])
        elif depth == 8:
            line += bytes(bits)
        line += bytes(stride(size * depth) - len(line))
        xor += line

        m = bytearray(stride(size))
        for i, (_, opaque) in enumerate(row):
            if not opaque:
                m[i // 8] |= 0x80 >> (i % 8)
        mask += m

    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, depth, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + bytes(xor) + bytes(mask)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'res', 'Arvolt.ico')
    images = [(size, depth, image_bytes(size, depth))
              for depth in DEPTHS for size in SIZES]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b''
    for size, depth, data in images:
        entries += struct.pack('<BBBBHHII', size, size, 16 if depth == 4 else 0, 0,
                               1, depth, len(data), offset)
        offset += len(data)
    with open(out, 'wb') as f:
        f.write(directory + entries + b''.join(data for _, _, data in images))


if __name__ == '__main__':
    main()
