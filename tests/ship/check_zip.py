#!/usr/bin/env python3
"""Checks the portable zip: exactly quadrune.exe, mh.dll, README.md and LICENSE, at the top of
the archive (mh.dll must sit beside the exe that loads it), each intact and byte for byte the
file it was packed from.
Usage: check_zip.py <zip> <quadrune.exe> <mh.dll> <README.md> <LICENSE>
"""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    archive = sys.argv[1]
    sources = {os.path.basename(path): path for path in sys.argv[2:]}
    problems = []
    with zipfile.ZipFile(archive) as zipped:
        damaged = zipped.testzip()
        if damaged is not None:
            problems.append(f"{damaged} is damaged in the archive")
        names = zipped.namelist()
        if sorted(names) != sorted(sources):
            problems.append(f"the archive holds {sorted(names)}, not {sorted(sources)}")
        for name, source in sources.items():
            if name not in names:
                continue
            with open(source, "rb") as file:
                expected = file.read()
            packed = zipped.read(name)
            if packed != expected:
                problems.append(f"{name} ({len(packed)} bytes) differs from {source} ({len(expected)} bytes)")
            else:
                print(f"ok: {name}, {len(packed)} bytes, as built")
    for problem in problems:
        print(f"WRONG: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
