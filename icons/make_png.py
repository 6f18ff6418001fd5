#!/usr/bin/env python3
"""Turns text pixel art into a square RGBA PNG, enlarged by a whole number of pixels.

Usage: make_png.py OUTPUT.png SIZE ART.txt

The art is read as make_icon.py reads it. SIZE must be a whole multiple of the art's size:
each art pixel becomes a block of SIZE/size pixels (nearest neighbour), so the edges stay as
sharp as in the art. Transparent pixels are transparent black; every other pixel is opaque.
The output depends on the art and the size alone: the same input always gives the same bytes.
"""

import struct
import sys
import zlib

from make_icon import PALETTE, ArtError, read_art


def rgba_rows(image, size):
    """The image enlarged to size x size, as rows of RGBA bytes."""
    scale = size // len(image)
    rows = []
    for row in image:
        line = bytearray()
        for index in row:
            if index is None:
                pixel = bytes(4)
            else:
                r, g, b = PALETTE[index][1]
                pixel = bytes((r, g, b, 255))
            line += pixel * scale
        rows.extend([bytes(line)] * scale)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(rows):
    """A PNG of 8-bit RGBA pixels, not interlaced, every row with filter type 0 (none)."""
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 4 or not argv[2].isdigit():
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    size = int(argv[2])
    try:
        image = read_art(argv[3])
        if size == 0 or size % len(image) != 0:
            raise ArtError(f"{argv[3]}: {size} is not a whole multiple of {len(image)} pixels")
    except (ArtError, OSError, UnicodeDecodeError) as error:
        print(f"make_png: {error}", file=sys.stderr)
        return 1
    with open(argv[1], "wb") as out:
        out.write(png_bytes(rgba_rows(image, size)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
