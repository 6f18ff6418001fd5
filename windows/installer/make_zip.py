#!/usr/bin/env python3
"""Packs the portable zip so that the same files make the same bytes: the entries flat, in the
order given, each dated SOURCE_DATE_EPOCH (the time of the last commit in a release; now when
it is unset) with a fixed mode, 0755 for programs and 0644 for the rest, and no owner, access
time or other field of the machine that packed it.
Usage: make_zip.py <zip> <file>...
"""
import os
import sys
import time
import zipfile

EXECUTABLE_SUFFIXES = (".exe", ".dll")
UNIX_SYSTEM = 3
REGULAR_FILE = 0o100000


def entry_for(path, when):
    name = os.path.basename(path)
    info = zipfile.ZipInfo(name, date_time=when)
    info.create_system = UNIX_SYSTEM
    mode = 0o755 if name.lower().endswith(EXECUTABLE_SUFFIXES) else 0o644
    info.external_attr = (REGULAR_FILE | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    archive, paths = sys.argv[1], sys.argv[2:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
    # A zip holds local times from 1980 on, in steps of two seconds; UTC keeps it one time anywhere.
    when = time.gmtime(max(epoch, 315532800))[:6]
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as zipped:
        for path in paths:
            with open(path, "rb") as file:
                zipped.writestr(entry_for(path, when), file.read(), compresslevel=9)
    os.replace(partial, archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
