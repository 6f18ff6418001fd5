#!/usr/bin/env bash
# Checks with the toolchain's objdump the headers of the two shipped binaries: quadrune.exe is
# a GUI x86-64 program with ASLR (relocatable, high-entropy) and DEP that imports system DLLs
# only; mh.dll is an x86-64 DLL of system imports exporting exactly its two entries, undecorated.
# Usage: check_pe.sh <objdump> <quadrune.exe> <mh.dll>
set -uo pipefail
objdump=$1
exe=$2
dll=$3

# What a Windows installation always has: nothing else may be imported, since nothing
# else ships beside the program.
readonly SYSTEM_DLLS=(KERNEL32.dll USER32.dll GDI32.dll SHELL32.dll ADVAPI32.dll COMCTL32.dll WTSAPI32.dll msvcrt.dll)

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }

# The lines of the header field's value: "DllCharacteristics 00000160" is followed by one
# indented line per flag.
flags_of() {
    awk -v field="$2" '
        $1 == field { inside = 1; next }
        inside && /^\t/ { gsub(/^[ \t]+/, ""); print; next }
        inside { exit }' <<<"$1"
}

has_line() {
    grep -qxF -- "$2" <<<"$1"
}

check_common() {
    local name=$1 headers=$2 dll_name relocations
    if grep -q "file format pei-x86-64$" <<<"$headers"; then ok "$name is pei-x86-64"; else wrong "$name is not pei-x86-64"; fi
    if grep -qP '^Magic\t+020b\t\(PE32\+\)$' <<<"$headers"; then ok "$name is PE32+"; else wrong "$name is not PE32+"; fi

    local characteristics
    characteristics=$(flags_of "$headers" DllCharacteristics)
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        if has_line "$characteristics" "$flag"; then ok "$name has $flag"; else wrong "$name lacks $flag"; fi
    done
    # ASLR moves only an image that can be relocated.
    relocations=$(awk '$1 == "Entry" && $2 == "5" { print $4 }' <<<"$headers")
    if [ -n "$relocations" ] && [ $((16#$relocations)) -gt 0 ]; then
        ok "$name has base relocations"
    else
        wrong "$name has no base relocations, so it cannot be moved"
    fi

    local imports
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -u)
    [ -n "$imports" ] || wrong "$name imports nothing at all: objdump output not understood"
    while read -r dll_name; do
        [ -n "$dll_name" ] || continue
        local allowed=0 system
        for system in "${SYSTEM_DLLS[@]}"; do
            [ "${dll_name,,}" = "${system,,}" ] && allowed=1
        done
        if [ $allowed -eq 1 ]; then ok "$name imports $dll_name (system)"; else wrong "$name imports $dll_name, which is not a system DLL"; fi
    done <<<"$imports"
}

# ---- quadrune.exe ----
exe_headers=$("$objdump" -p "$exe") || { echo "objdump cannot read $exe"; exit 1; }
check_common quadrune.exe "$exe_headers"
if grep -qP '^Subsystem\t+00000002\t\(Windows GUI\)$' <<<"$exe_headers"; then
    ok "quadrune.exe is a GUI program"
else
    wrong "quadrune.exe is not a GUI program: $(grep '^Subsystem' <<<"$exe_headers")"
fi
if has_line "$(flags_of "$exe_headers" Characteristics)" DLL; then wrong "quadrune.exe is marked as a DLL"; fi

# ---- mh.dll ----
dll_headers=$("$objdump" -p "$dll") || { echo "objdump cannot read $dll"; exit 1; }
check_common mh.dll "$dll_headers"
if has_line "$(flags_of "$dll_headers" Characteristics)" DLL; then ok "mh.dll is a DLL"; else wrong "mh.dll is not marked as a DLL"; fi

# Every exported address, named or by ordinal only, and then the names.
export_count=$(awk '$1 == "Export" && $2 == "Address" && $3 == "Table" && NF == 4 { print $4; exit }' <<<"$dll_headers")
if [ -n "$export_count" ] && [ $((16#$export_count)) -eq 2 ]; then
    ok "mh.dll exports 2 addresses"
else
    wrong "mh.dll exports ${export_count:-no} addresses, not 2"
fi
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p' <<<"$dll_headers" | sort)
expected=$(printf '%s\n' KepSetHook KepUnsetHook)
if [ "$names" = "$expected" ]; then
    ok "mh.dll exports exactly KepSetHook and KepUnsetHook"
else
    wrong "mh.dll exports [$(paste -sd ' ' <<<"$names")], not [KepSetHook KepUnsetHook]"
fi

exit $status
