#!/usr/bin/env python3
"""Checks the portable zip: exactly quadrune.exe, mh.dll, README.txt and LICENSE, at the top of
the archive (mh.dll must sit beside the exe that loads it), each intact and byte for byte the
file it was packed from, with the modes that make it the same archive on every machine. The
player's README.txt has CR LF line ends, so that Notepad of any Windows shows its lines, and
the repository's README.md stays out.
Usage: check_zip.py <zip> <quadrune.exe> <mh.dll> <README.txt> <LICENSE>
"""
import os
import sys
import zipfile

MODES = {"quadrune.exe": 0o100755, "mh.dll": 0o100755, "README.txt": 0o100644, "LICENSE": 0o100644}


def line_end_problems(name, text):
    bare = text.replace(b"\r\n", b"")
    if b"\n" in bare or b"\r" in bare:
        return [f"{name} has line ends other than CR LF"]
    if not text.endswith(b"\r\n"):
        return [f"{name} does not end with CR LF"]
    return []


def entry_problems(zipped, name, source):
    with open(source, "rb") as file:
        expected = file.read()
    packed = zipped.read(name)
    if packed != expected:
        return [f"{name} ({len(packed)} bytes) differs from {source} ({len(expected)} bytes)"]
    problems = []
    mode = zipped.getinfo(name).external_attr >> 16
    if mode != MODES[name]:
        problems.append(f"{name} has mode {mode:o}, not {MODES[name]:o}")
    if name == "README.txt":
        problems += line_end_problems(name, packed)
    if not problems:
        print(f"ok: {name}, {len(packed)} bytes, mode {mode:o}, as built")
    return problems


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    archive = sys.argv[1]
    sources = {os.path.basename(path): path for path in sys.argv[2:]}
    problems = []
    if sorted(sources) != sorted(MODES):
        problems.append(f"asked to compare {sorted(sources)}, not {sorted(MODES)}")
    with zipfile.ZipFile(archive) as zipped:
        damaged = zipped.testzip()
        if damaged is not None:
            problems.append(f"{damaged} is damaged in the archive")
        names = zipped.namelist()
        if sorted(names) != sorted(MODES):
            problems.append(f"the archive holds {sorted(names)}, not {sorted(MODES)}")
        if "README.md" in names:
            problems.append("the repository's README.md is in the archive")
        for name, source in sources.items():
            if name in names and name in MODES:
                problems += entry_problems(zipped, name, source)
    for problem in problems:
        print(f"WRONG: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
