#!/usr/bin/env python3
"""Checks the app icon of the hicolor theme, read back with ImageMagick, pixel for pixel
against its text art enlarged by whole pixels: every size present, opaque colours exact,
transparent pixels fully transparent.

Usage: check_icons.py HICOLOR_DIR ICONS_SOURCE_DIR
"""

import os
import subprocess
import sys

# Each size and the art it must be drawn from: the largest art it is a whole multiple of.
EXPECTED = {16: "app-16", 32: "app-32", 48: "app-16", 64: "app-32", 128: "app-32", 256: "app-32"}


def decoded(path):
    """The PNG's size and its pixels as RGBA bytes, decoded by ImageMagick, not by us."""
    size = subprocess.run(["identify", "-format", "%w %h", path],
                          check=True, capture_output=True, text=True).stdout.split()
    pixels = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"],
                            check=True, capture_output=True).stdout
    return tuple(int(n) for n in size), pixels


def expected_pixels(image, size, palette):
    """Output pixel (x, y) is art pixel (x // scale, y // scale)."""
    scale = size // len(image)
    out = bytearray()
    for y in range(size):
        for x in range(size):
            index = image[y // scale][x // scale]
            out += bytes(4) if index is None else bytes(palette[index][1]) + b"\xff"
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    hicolor, icons = argv[1], argv[2]
    sys.path.insert(0, icons)
    from make_icon import PALETTE, read_art
    failures = 0
    found = sorted(name for name in os.listdir(hicolor))
    wanted = sorted(f"{size}x{size}" for size in EXPECTED)
    if found != wanted:
        print(f"WRONG: sizes in {hicolor}: {found}, expected {wanted}")
        failures += 1
    for size, art in sorted(EXPECTED.items()):
        path = os.path.join(hicolor, f"{size}x{size}", "apps", "quadrune.png")
        if not os.path.exists(path):
            print(f"WRONG: {path} is missing")
            failures += 1
            continue
        (width, height), pixels = decoded(path)
        want = expected_pixels(read_art(os.path.join(icons, art + ".txt")), size, PALETTE)
        if (width, height) != (size, size):
            print(f"WRONG: {path} is {width}x{height}")
            failures += 1
        elif pixels != want:
            wrong = [i // 4 for i in range(0, len(want), 4) if pixels[i:i + 4] != want[i:i + 4]]
            x, y = wrong[0] % size, wrong[0] // size
            print(f"WRONG: {path}: {len(wrong)} pixels differ from {art}.txt enlarged, the first at "
                  f"({x},{y}): {pixels[wrong[0] * 4:wrong[0] * 4 + 4].hex()} for "
                  f"{want[wrong[0] * 4:wrong[0] * 4 + 4].hex()}")
            failures += 1
        else:
            print(f"ok: {size}x{size} is {art}.txt enlarged {size // int(art[4:])} times")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
