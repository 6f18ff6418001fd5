#!/usr/bin/env bash
# Checks with the toolchain's objdump that a linked exe carries every resource of the
# program: both string-table blocks, the icons and both icon groups (and no group 108),
# the version resource and the manifest; and, with check_version.sh, that the version
# resource carries the program's version and no empty text.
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
"$here/check_version.sh" "$exe" "$version" quadrune.exe || status=1
exit $status
