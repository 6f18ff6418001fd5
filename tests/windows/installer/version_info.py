#!/usr/bin/env python3
"""Prints the contents of a raw VS_VERSIONINFO resource (as `wrestool -x --raw --type=16` gives
it), one fact a line, for the resource check to compare:

    fixed <file version a.b.c.d> <product version a.b.c.d>
    string <language block> <name>=<value>

Exits 1, saying where, when the block does not parse: a malformed block is as bad as a
missing one, since Windows shows nothing of it either.
Usage: version_info.py <file>
"""
import struct
import sys

FIXED_SIGNATURE = 0xFEEF04BD


class Malformed(Exception):
    pass


def align4(offset):
    return (offset + 3) & ~3


def read_node(data, offset, end):
    """One node: (key, value type, value bytes, [child offsets], end of the node)."""
    if offset + 6 > end:
        raise Malformed(f"node header past the end at {offset}")
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    node_end = offset + length
    if length < 6 or node_end > end:
        raise Malformed(f"node at {offset} has length {length}, beyond its parent's end {end}")
    key_start = offset + 6
    key_end = key_start
    while True:
        if key_end + 2 > node_end:
            raise Malformed(f"unterminated key at {key_start}")
        if data[key_end:key_end + 2] == b"\0\0":
            break
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    # Text values count UTF-16 characters, binary ones bytes.
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[value_start:value_start + value_bytes]
    if value_start + value_bytes > node_end:
        raise Malformed(f"value of '{key}' runs past its node")
    children = []
    child = align4(value_start + value_bytes)
    while child < node_end:
        children.append(child)
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            raise Malformed(f"empty child node in '{key}' at {child}")
        child = align4(child + child_length)
    return key, value_type, value, children, node_end


def text_of(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def version_text(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def describe(data):
    lines = []
    key, _, fixed, children, end = read_node(data, 0, len(data))
    if key != "VS_VERSION_INFO":
        raise Malformed(f"root key is '{key}', not VS_VERSION_INFO")
    if len(fixed) < 52:
        raise Malformed("no fixed file information")
    fields = struct.unpack_from("<13I", fixed)
    if fields[0] != FIXED_SIGNATURE:
        raise Malformed(f"fixed file information signature {fields[0]:#x}")
    lines.append(f"fixed {version_text(fields[2], fields[3])} {version_text(fields[4], fields[5])}")
    for child in children:
        child_key, _, _, tables, _ = read_node(data, child, end)
        if child_key != "StringFileInfo":
            continue
        for table in tables:
            language, _, _, strings, table_end = read_node(data, table, end)
            for string in strings:
                name, value_type, value, _, _ = read_node(data, string, table_end)
                if value_type != 1 and value:
                    raise Malformed(f"string '{name}' is not text")
                lines.append(f"string {language} {name}={text_of(value)}")
    return lines


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    try:
        lines = describe(data)
    except (Malformed, struct.error, UnicodeDecodeError) as problem:
        print(f"malformed version resource: {problem}", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
