#!/usr/bin/env python3
"""Writes the icon set as a freedesktop icon theme tree, for installation.

Usage: theme_icons.py ICON_DIR OUT_DIR NAME

Writes OUT_DIR/<N>x<N>/apps/NAME.png for N in SIZES: 128 is 128x128.png
itself, 48 is the 32-bit bitmap entry of icon.ico, every other size the PNG
entry of icon.icns with that size. Nothing is drawn or scaled here: every
file is an image of the icon set, byte for byte or re-encoded losslessly.

Standard library only, like make_icons.py.
"""

import struct
import sys
from pathlib import Path

from make_icons import png  # the icon set's own PNG writer

SIZES = (16, 32, 48, 64, 128, 256, 512)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError("not a PNG image")
    return struct.unpack(">II", data[16:24])


def icns_pngs(data):
    """{size: PNG bytes} of the square PNG entries of an .icns file."""
    if data[:4] != b"icns":
        raise ValueError("not an icns file")
    out = {}
    offset = 8
    while offset + 8 <= len(data):
        length = struct.unpack(">I", data[offset + 4:offset + 8])[0]
        if length < 8 or offset + length > len(data):
            raise ValueError("broken icns entry")
        body = data[offset + 8:offset + length]
        if body[:8] == PNG_SIGNATURE:
            width, height = png_size(body)
            if width == height:
                out.setdefault(width, body)
        offset += length
    return out


def ico_bitmaps(data):
    """{size: RGBA rows top to bottom} of the 32-bit bitmap entries of an .ico file."""
    _, kind, count = struct.unpack("<HHH", data[:6])
    if kind != 1:
        raise ValueError("not an ico file")
    out = {}
    for i in range(count):
        _, _, _, _, _, bits, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        entry = data[offset:offset + length]
        if bits != 32 or entry[:8] == PNG_SIGNATURE:
            continue
        header, width, height2, _, depth = struct.unpack("<IiiHH", entry[:16])
        if depth != 32 or width != height2 // 2:
            continue
        stride = width * 4
        pixels = entry[header:header + stride * width]
        rows = []
        for row in range(width - 1, -1, -1):  # stored bottom-up, as BGRA
            src = pixels[row * stride:(row + 1) * stride]
            rgba = bytearray(stride)
            rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = src[2::4], src[1::4], src[0::4], src[3::4]
            rows.append(bytes(rgba))
        out[width] = rows
    return out


def theme_images(icon_dir):
    """{size: PNG bytes} for every size of SIZES."""
    images = {size: png for size, png in icns_pngs((icon_dir / "icon.icns").read_bytes()).items()}
    for size, rows in ico_bitmaps((icon_dir / "icon.ico").read_bytes()).items():
        images.setdefault(size, png(rows, size))
    images[128] = (icon_dir / "128x128.png").read_bytes()
    missing = [size for size in SIZES if size not in images]
    if missing:
        raise ValueError(f"the icon set has no image of {missing} pixels")
    for size in SIZES:
        if png_size(images[size]) != (size, size):
            raise ValueError(f"the {size} pixel image has another size")
    return {size: images[size] for size in SIZES}


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    icon_dir, out_dir, name = Path(argv[1]), Path(argv[2]), argv[3]
    try:
        images = theme_images(icon_dir)
    except (OSError, ValueError, struct.error) as e:
        print(f"theme_icons.py: {e}", file=sys.stderr)
        return 1
    for size, data in images.items():
        target = out_dir / f"{size}x{size}" / "apps" / f"{name}.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
