#!/usr/bin/env python3
"""Writes platforms/macos/src/app/menu_icons.inc: the three menu-bar pictures as PNG files.

Each picture is 52 x 44 pixels, 8-bit RGBA, black with transparency (the system tints template
images for the menu bar), drawn at twice the 26 x 22 points it is shown at:

  0  Vietnamese on:  a filled rounded rectangle with the letter V cut out of it
  1  Vietnamese off: the outline of a rounded rectangle with a solid letter E inside
  2  no keyboard tap: a dashed rounded-rectangle outline with an exclamation mark inside

Shapes are sampled 4 x 4 times per pixel for smooth edges. The output is deterministic, so
`--check FILE` tells whether a committed file is stale.

    gen_icons.py [--out FILE | --check FILE | --png DIR]
"""

import argparse
import math
import struct
import sys
import zlib

W, H = 52, 44
SAMPLES = 4

# The badge: a rounded rectangle a little inside the picture.
LEFT, TOP, RIGHT, BOTTOM, RADIUS = 3.0, 3.0, 49.0, 41.0, 9.0
STROKE = 3.4


def rounded_rect_distance(x, y, left=LEFT, top=TOP, right=RIGHT, bottom=BOTTOM, r=RADIUS):
    """Signed distance to the rounded rectangle's edge; negative inside."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - r, (bottom - top) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def in_box(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def letter_v(x, y):
    half = 2.6
    return (segment_distance(x, y, 16.0, 11.5, 26.0, 32.5) <= half
            or segment_distance(x, y, 36.0, 11.5, 26.0, 32.5) <= half)


def letter_e(x, y):
    return (in_box(x, y, 18.0, 11.0, 23.0, 33.0)       # stem
            or in_box(x, y, 18.0, 11.0, 34.0, 15.5)    # top bar
            or in_box(x, y, 18.0, 19.8, 32.0, 24.2)    # middle bar
            or in_box(x, y, 18.0, 28.5, 34.0, 33.0))   # bottom bar


def exclamation(x, y):
    return (segment_distance(x, y, 26.0, 12.0, 26.0, 24.5) <= 2.6
            or math.hypot(x - 26.0, y - 31.0) <= 2.9)


def perimeter_position(x, y):
    """Arc length, along the rounded rectangle's centre line, of the point nearest (x, y)."""
    inset = STROKE / 2
    left, top, right, bottom = LEFT + inset, TOP + inset, RIGHT - inset, BOTTOM - inset
    r = RADIUS - inset
    straight_x, straight_y = right - left - 2 * r, bottom - top - 2 * r
    quarter = math.pi * r / 2
    # Pieces clockwise from the top edge's left end: top, corner, right, corner, bottom, ...
    corners = [(right - r, top + r, -math.pi / 2), (right - r, bottom - r, 0.0),
               (left + r, bottom - r, math.pi / 2), (left + r, top + r, math.pi)]
    best = None
    start = 0.0
    edges = [((left + r, top), (right - r, top)), ((right, top + r), (right, bottom - r)),
             ((right - r, bottom), (left + r, bottom)), ((left, bottom - r), (left, top + r))]
    lengths = [straight_x, straight_y, straight_x, straight_y]
    for i in range(4):
        (ax, ay), (bx, by) = edges[i]
        dx, dy = bx - ax, by - ay
        t = min(max(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0), 1.0)
        d = math.hypot(x - (ax + t * dx), y - (ay + t * dy))
        if best is None or d < best[0]:
            best = (d, start + t * lengths[i])
        start += lengths[i]
        cx, cy, a0 = corners[i]
        a = math.atan2(y - cy, x - cx)
        u = (a - a0) % (2 * math.pi)
        if u <= math.pi / 2:
            d = abs(math.hypot(x - cx, y - cy) - r)
            if d < best[0]:
                best = (d, start + u * r)
        start += quarter
    return best[1], start


def dashed_outline(x, y):
    d = rounded_rect_distance(x, y)
    if not (-STROKE <= d <= 0.0):
        return False
    position, total = perimeter_position(x, y)
    dashes = 14
    period = total / dashes
    return (position % period) < period * 0.58


PICTURES = [
    ("ICON_VIETNAMESE", lambda x, y: rounded_rect_distance(x, y) <= 0.0 and not letter_v(x, y)),
    ("ICON_ENGLISH", lambda x, y: -STROKE <= rounded_rect_distance(x, y) <= 0.0 or letter_e(x, y)),
    ("ICON_NO_TAP", lambda x, y: dashed_outline(x, y) or exclamation(x, y)),
]


def render(shape):
    rows = []
    for py in range(H):
        row = bytearray([0])  # filter type: none
        for px in range(W):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    hits += shape(x, y)
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes([0, 0, 0, alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(raw):
    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def source():
    out = ["// Generated by platforms/macos/tools/gen_icons.py; do not edit.",
           "// The menu-bar pictures: PNG, 52 x 44 pixels, 8-bit RGBA, black with transparency.",
           ""]
    for name, shape in PICTURES:
        data = png(render(shape))
        out.append(f"inline constexpr std::array<std::uint8_t, {len(data)}> {name} = {{")
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
        out.append("};")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out")
    group.add_argument("--check")
    group.add_argument("--png", help="also write the pictures as .png files into this folder")
    args = parser.parse_args()
    text = source()
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    elif args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"gen_icons: {args.check} is stale; rerun gen_icons.py --out")
    else:
        for name, shape in PICTURES:
            with open(f"{args.png}/{name.lower()}.png", "wb") as f:
                f.write(png(render(shape)))


if __name__ == "__main__":
    main()
