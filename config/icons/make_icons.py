#!/usr/bin/env python3
"""Draws the TALMIRE icon artwork and writes the icon set next to this file.

Outputs (committed; rerun after changing the artwork):
  128x128.png         packaging icon, RGBA with rounded transparent corners
  icon.ico            16, 32, 48 (32-bit DIB) and 256 (PNG) entries
  icon.icns           16..512 PNG entries, including the @2x kinds
  window_icon.rgba    default window icon: 128 x 128, 8-bit RGBA, rows top to
                      bottom, fully opaque (the corners are filled)

Standard library only (zlib, struct), so it runs anywhere python3 does.
"""

import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SUPERSAMPLE = 4

TOP_LEFT = (0.07, 0.10, 0.28)
BOTTOM_RIGHT = (0.04, 0.42, 0.48)
RING = (0.55, 0.88, 0.86)
GOLD = (0.98, 0.77, 0.28)
BACKDROP = (0.06, 0.09, 0.16)  # fills the corners of the opaque window icon


def inside_rounded_square(u, v, margin=0.04, radius=0.20):
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - u, 0.0, u - hi)
    dy = max(lo - v, 0.0, v - hi)
    return dx * dx + dy * dy <= radius * radius and margin <= u <= 1 - margin and margin <= v <= 1 - margin


def in_letter(u, v):
    bar = 0.27 <= u <= 0.73 and 0.27 <= v <= 0.37
    stem = 0.445 <= u <= 0.555 and 0.27 <= v <= 0.75
    # a small diamond under the stem
    diamond = abs(u - 0.5) + abs(v - 0.83) <= 0.055
    return bar or stem or diamond


def in_ring(u, v):
    d = math.hypot(u - 0.5, v - 0.53)
    return 0.305 <= d <= 0.34 and not (0.40 <= u <= 0.60 and v > 0.7)


def sample(u, v):
    """Colour (r, g, b) and coverage (0 or 1) of one sample point."""
    if not inside_rounded_square(u, v):
        return None
    t = (u + v) / 2.0
    colour = tuple(a + (b - a) * t for a, b in zip(TOP_LEFT, BOTTOM_RIGHT))
    # soft light from the top
    glow = max(0.0, 0.18 - 0.25 * v)
    colour = tuple(min(1.0, c + glow) for c in colour)
    if in_ring(u, v):
        colour = tuple(c * 0.35 + r * 0.65 for c, r in zip(colour, RING))
    if in_letter(u, v):
        shade = 1.0 - 0.18 * v
        colour = tuple(g * shade for g in GOLD)
    return colour


def render(size, opaque):
    """Rows top to bottom of RGBA bytes."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) / size
                    v = (y + (sy + 0.5) / n) / size
                    c = sample(u, v)
                    if c is None:
                        if opaque:
                            c = BACKDROP
                        else:
                            continue
                    cover += 1
                    for i in range(3):
                        acc[i] += c[i]
            alpha = cover / (n * n)
            if cover:
                rgb = [round(255 * a / cover) for a in acc]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb) + bytes([255 if opaque else round(255 * alpha)])
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rows, size):
    """32-bit BGRA device-independent bitmap as an ICO entry (height doubled, bottom-up, AND mask)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for r in reversed(rows):
        for i in range(0, len(r), 4):
            pixels += bytes([r[i + 2], r[i + 1], r[i], r[i + 3]])
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + bytes(pixels) + mask


def ico(entries):
    """entries: list of (size, bytes)."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for size, data in entries:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def icns(entries):
    """entries: list of (four-character type, bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    cache = {}

    def image(size):
        if size not in cache:
            cache[size] = render(size, opaque=False)
        return cache[size]

    window = render(128, opaque=True)
    raw = b"".join(window)
    assert len(raw) == 128 * 128 * 4 and all(raw[i] == 255 for i in range(3, len(raw), 4))
    (HERE / "window_icon.rgba").write_bytes(raw)

    (HERE / "128x128.png").write_bytes(png(image(128), 128))

    ico_entries = [(s, dib(image(s), s)) for s in (16, 32, 48)]
    ico_entries.append((256, png(image(256), 256)))
    (HERE / "icon.ico").write_bytes(ico(ico_entries))

    icns_kinds = [(b"icp4", 16), (b"icp5", 32), (b"ic11", 32), (b"ic12", 64), (b"ic07", 128),
                  (b"ic13", 256), (b"ic08", 256), (b"ic14", 512), (b"ic09", 512)]
    (HERE / "icon.icns").write_bytes(icns([(kind, png(image(s), s)) for kind, s in icns_kinds]))


if __name__ == "__main__":
    main()
