#!/usr/bin/env python3
"""Turns text pixel art into a 16-colour .ico file, one image per art file.

Usage: make_icon.py OUTPUT.ico ART.txt [ART.txt ...]

An art file holds comment lines (#), legend lines that give each pixel character a
colour ("legend R red", "legend . transparent"), the word "pixels" and then one line
per pixel row, from the top. The images are square, 16, 20, 24, 32, 40 or 48 pixels wide, and use
the 16 standard colours, so that the icon stays a plain 4-bit icon. The output depends
on the art alone: the same art always gives the same bytes.
"""

import struct
import sys

# The 16-colour palette every image carries, in the standard order.
PALETTE = [
    ("black", (0, 0, 0)),
    ("maroon", (128, 0, 0)),
    ("green", (0, 128, 0)),
    ("olive", (128, 128, 0)),
    ("navy", (0, 0, 128)),
    ("purple", (128, 0, 128)),
    ("teal", (0, 128, 128)),
    ("silver", (192, 192, 192)),
    ("gray", (128, 128, 128)),
    ("red", (255, 0, 0)),
    ("lime", (0, 255, 0)),
    ("yellow", (255, 255, 0)),
    ("blue", (0, 0, 255)),
    ("fuchsia", (255, 0, 255)),
    ("aqua", (0, 255, 255)),
    ("white", (255, 255, 255)),
]
PALETTE_INDEX = {name: index for index, (name, _) in enumerate(PALETTE)}
TRANSPARENT = "transparent"
SIZES = (16, 20, 24, 32, 40, 48)


class ArtError(Exception):
    pass


def read_art(path):
    """Returns the image as rows of palette indexes, None for a transparent pixel."""
    legend = {}
    rows = []
    in_pixels = False
    with open(path, encoding="ascii") as art:
        for number, line in enumerate(art, start=1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if in_pixels:
                rows.append((where, line))
            elif not line.strip() or line.startswith("#"):
                continue
            elif line == "pixels":
                in_pixels = True
            elif line.startswith("legend "):
                parts = line.split()
                if len(parts) != 3 or len(parts[1]) != 1:
                    raise ArtError(f"{where}: expected 'legend <character> <colour>'")
                char, colour = parts[1], parts[2]
                if char in legend:
                    raise ArtError(f"{where}: '{char}' is in the legend twice")
                if colour != TRANSPARENT and colour not in PALETTE_INDEX:
                    raise ArtError(f"{where}: '{colour}' is not one of the 16 colours")
                legend[char] = None if colour == TRANSPARENT else PALETTE_INDEX[colour]
            else:
                raise ArtError(f"{where}: unexpected line before 'pixels'")
    if not rows:
        raise ArtError(f"{path}: no pixels")
    size = len(rows)
    if size not in SIZES:
        raise ArtError(f"{path}: {size} rows; an icon is 16, 20, 24, 32, 40 or 48 pixels high")
    image = []
    for where, row in rows:
        if len(row) != size:
            raise ArtError(f"{where}: {len(row)} pixels in a row of a {size}x{size} image")
        for char in row:
            if char not in legend:
                raise ArtError(f"{where}: '{char}' is not in the legend")
        image.append([legend[char] for char in row])
    return image


def image_bytes(image):
    """A BITMAPINFOHEADER, the palette, the 4-bit colour rows and the 1-bit mask rows,
    both bottom-up, each row padded to 4 bytes."""
    size = len(image)
    colour_row = (size * 4 + 31) // 32 * 4
    mask_row = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(image):
        line = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, index in enumerate(row):
            # A transparent pixel is black in the colour image, so the screen shows through.
            value = 0 if index is None else index
            line[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if index is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        colour += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in PALETTE)
    return header + palette + bytes(colour) + bytes(mask)


def icon_bytes(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    data = b""
    for image in images:
        size = len(image)
        body = image_bytes(image)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4,
                               len(body), offset + len(data))
        data += body
    return directory + entries + data


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        images = [read_art(path) for path in argv[2:]]
    except (ArtError, OSError, UnicodeDecodeError) as error:
        print(f"make_icon: {error}", file=sys.stderr)
        return 1
    with open(argv[1], "wb") as out:
        out.write(icon_bytes(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
