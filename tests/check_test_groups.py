#!/usr/bin/env python3
"""Fails naming every case of a test program that no ctest entry runs.

check_test_groups.py --ctest CTEST --build-dir DIR --program NAME --prefix PREFIX -- LISTER...

The entries are the ones ctest holds for the build tree (ctest --show-only=json-v1) whose
command runs the program NAME; each runs the cases its --gtest_filter takes, or all of them.
The cases are what LISTER --gtest_list_tests prints (the program, through the emulator for a
Windows one).
"""
import argparse
import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def list_cases(lister):
    """The program's cases as "Suite.Case" names, in its own order."""
    out = subprocess.run(lister + ["--gtest_list_tests"], check=True, capture_output=True,
                         text=True, errors="replace").stdout
    cases = []
    suite = None
    for line in out.splitlines():
        if re.match(r"^[A-Za-z0-9_/]+\.", line):
            suite = line.split("#")[0].strip()
        elif line.startswith("  ") and suite:
            cases.append(suite + line.split("#")[0].strip())
    return cases


def show_tests(ctest, build_dir):
    """ctest's list of the build tree's entries, read from a copy of its test files: ctest
    writes its own log under the folder it reads, and the build tree's is the log of the
    run this check is part of."""
    with tempfile.TemporaryDirectory() as copy:
        folders = ["."]
        while folders:
            folder = folders.pop()
            test_file = os.path.join(build_dir, folder, "CTestTestfile.cmake")
            if not os.path.isfile(test_file):
                continue
            os.makedirs(os.path.join(copy, folder), exist_ok=True)
            shutil.copy(test_file, os.path.join(copy, folder))
            with open(test_file, encoding="utf-8") as text:
                folders += [os.path.join(folder, sub) for sub in re.findall(r'^subdirs\("([^"]+)"\)', text.read(), re.M)]
        return subprocess.run([ctest, "--show-only=json-v1"], cwd=copy, check=True,
                              capture_output=True, text=True).stdout


def entry_filters(ctest, build_dir, program):
    """The --gtest_filter of each ctest entry that runs `program` ("*" when it has none)."""
    shown = show_tests(ctest, build_dir)
    filters = {}
    for test in json.loads(shown).get("tests", []):
        command = test.get("command") or []
        if any(part.endswith("check_test_groups.py") for part in command):
            continue   # this check itself
        if not any(os.path.basename(part) == program for part in command):
            continue
        given = [part.split("=", 1)[1] for part in command if part.startswith("--gtest_filter=")]
        filters[test["name"]] = given[-1] if given else "*"
    return filters


def gtest_match(patterns, name):
    # gtest's patterns know only '*' and '?'; brackets are taken literally.
    return any(fnmatch.fnmatchcase(name, p.replace("[", "[[]")) for p in patterns.split(":") if p)


def runs(gtest_filter, name):
    positive, _, negative = gtest_filter.partition("-")
    return gtest_match(positive or "*", name) and not gtest_match(negative, name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("lister", nargs="+")
    args = parser.parse_args()

    cases = list_cases(args.lister)
    filters = entry_filters(args.ctest, args.build_dir, args.program)
    if not cases:
        print(f"{args.program} lists no case")
        return 1
    missing = [case for case in cases if not any(runs(f, case) for f in filters.values())]
    suites = sorted({case.rsplit(".", 1)[0] for case in missing})
    for suite in suites:
        left = [case for case in missing if case.rsplit(".", 1)[0] == suite]
        print(f"suite {suite}: {len(left)} case(s) of {args.program} run by no ctest entry "
              f"(add it to the groups of {args.prefix}), e.g. {left[0]}")
    print(f"{len(cases)} cases of {args.program}, {len(filters)} ctest entries, "
          f"{len(missing)} case(s) unrun")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
