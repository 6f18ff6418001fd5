#!/usr/bin/env bash
# Checks, read out with icoutils' wrestool, that a shipped binary's version resource parses,
# carries the program's version in its numbers and texts, names the file it belongs to,
# and has no empty text.
# Usage: check_version.sh <exe or dll> <version> <original file name>
set -eu
file=$1
version=$2
original=$3
here=$(cd "$(dirname "$0")" && pwd)
status=0

# Explorer's file properties and the list of installed programs show them.
readonly VERSION_TEXTS="FileDescription FileVersion InternalName OriginalFilename ProductName ProductVersion"
command -v wrestool >/dev/null || { echo "MISSING: wrestool (Debian package icoutils)"; exit 1; }
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
wrestool -x --raw --type=16 "$file" >"$raw"
if ! facts=$("$here/version_info.py" "$raw"); then
    echo "WRONG: the version resource does not parse"
    exit 1
fi

fixed=$(printf '%s\n' "$facts" | awk '$1 == "fixed" { print $2, $3 }')
if [ "$fixed" = "$version.0 $version.0" ]; then
    echo "ok: file and product version $version.0"
else
    echo "WRONG: file and product version '$fixed', not $version.0 for both"
    status=1
fi

# name=value, one a line, of every language block.
texts=$(printf '%s\n' "$facts" | sed -n 's/^string [^ ]* //p')
[ -n "$texts" ] || { echo "WRONG: the version resource holds no texts"; status=1; }
for name in $VERSION_TEXTS; do
    if ! printf '%s\n' "$texts" | grep -q "^$name="; then
        echo "MISSING: version text $name"
        status=1
    fi
done
while IFS= read -r text; do
    [ -n "$text" ] || continue
    if [ -z "${text#*=}" ]; then
        echo "WRONG: version text ${text%%=*} is empty"
        status=1
    else
        echo "ok: version text $text"
    fi
done <<<"$texts"
if printf '%s\n' "$texts" | grep -qxF "OriginalFilename=$original"; then
    echo "ok: it names $original"
else
    echo "WRONG: version text OriginalFilename is not $original"
    status=1
fi
for name in FileVersion ProductVersion; do
    if ! printf '%s\n' "$texts" | grep -qxF "$name=$version"; then
        echo "WRONG: version text $name is not $version"
        status=1
    fi
done
exit $status
