#!/usr/bin/env bash
# Checks with the toolchain's objdump that a linked exe carries every resource of the
# program: both string-table blocks, the icons and both icon groups (and no group 108),
# the version resource and the manifest; and, read out with icoutils' wrestool, that the
# version resource carries the program's version and no empty text.
# Usage: check_resources.sh <objdump> <exe> <version>
set -eu
objdump=$1
exe=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

# "type name" pairs, decimal, from the resource directory that objdump prints: type
# entries are indented by 3 spaces after the offset, name entries by 5.
pairs=$("$objdump" -p "$exe" | awk '
    /^[0-9a-f]+   Entry: ID:/   { type = $4; sub(",", "", type) }
    /^[0-9a-f]+     Entry: ID:/ { name = $4; sub(",", "", name); print type, name }' |
    while read -r type name; do echo "$((type)) $((name))"; done)

status=0
expect() {
    if printf '%s\n' "$pairs" | grep -qx "$1 $2"; then
        echo "ok: $3"
    else
        echo "MISSING: $3 (type $1, name $2)"
        status=1
    fi
}
absent() {
    if printf '%s\n' "$pairs" | grep -qx "$1 $2"; then
        echo "UNEXPECTED: $3 (type $1, name $2)"
        status=1
    else
        echo "ok: $3 absent"
    fi
}

[ -n "$pairs" ] || { echo "no resource directory in $exe"; exit 1; }
# String ids 96-111 live in block 7, ids 112-127 in block 8.
expect 6 7 "strings 103, 109, 110, 111"
expect 6 8 "strings 112 to 116"
expect 14 107 "icon group 107 (application)"
expect 14 129 "icon group 129 (paused)"
absent 14 108 "icon group 108"
icons=$(printf '%s\n' "$pairs" | awk '$1 == 3' | wc -l)
# Application: 32 and 16; paused: 48, 40, 32, 24, 20 and 16.
if [ "$icons" -eq 8 ]; then echo "ok: 8 icon images"; else echo "WRONG: $icons icon images, not 8"; status=1; fi
expect 16 1 "version resource"
expect 24 1 "manifest"

# ---- the version resource's texts ----
# Explorer's file properties and the list of installed programs show them.
readonly VERSION_TEXTS="FileDescription FileVersion InternalName OriginalFilename ProductName ProductVersion"
command -v wrestool >/dev/null || { echo "MISSING: wrestool (Debian package icoutils)"; exit 1; }
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
wrestool -x --raw --type=16 "$exe" >"$raw"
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
for name in FileVersion ProductVersion; do
    if ! printf '%s\n' "$texts" | grep -qxF "$name=$version"; then
        echo "WRONG: version text $name is not $version"
        status=1
    fi
done
exit $status
