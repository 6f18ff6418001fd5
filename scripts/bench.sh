#!/usr/bin/env bash
# Runs every benchmark of the project and ends with one table of ratios: MD5 against
# OpenSSL (native), the tray icon's composition against a one-shot DIB and the input delay
# with and without mh.dll (both under Wine), and on Linux the release program's input round
# trip and CPU against a listener that does nothing (the floor), its memory, launch and
# refresh-to-panel times on a private desktop. Builds what it needs; works from any folder.
#
#   scripts/bench.sh [--no-setup] [--no-build] [--presses N]
#                    [--native-build DIR] [--windows-build DIR] [--release-build DIR]
#
#   --no-setup           skip scripts/setup.sh (the packages are known to be there)
#   --no-build           run the benchmarks already built
#   --presses N          key presses per input case (default: each benchmark's own)
#   --native-build DIR   native build tree for md5_bench and linux_bench (default build/native)
#   --release-build DIR  linux-release build tree of the quadrune that linux_bench measures
#                        (default build/linux-release)
#   --windows-build DIR  Windows build tree for the others (default build/windows)
#
# The Windows benchmarks run in a Wine session of their own, in
# ${QUADRUNE_BENCH_WINE_DIR:-<windows build>/wine-bench}, so that no test shares its desktop.
# A session this script starts is ended when it is done; one already running is left running.
# Exits non-zero when a benchmark failed or printed no figures.
set -uo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
native=$repo/build/native
release=$repo/build/linux-release
windows=$repo/build/windows
setup=1
compile=1
presses=()

while [ $# -gt 0 ]; do
    case $1 in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    --presses)
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--presses needs a positive number"
        presses=("$2")
        shift
        ;;
    --native-build) [ $# -ge 2 ] || die "--native-build needs a folder"; native=$(realpath -m -- "$2"); shift ;;
    --windows-build) [ $# -ge 2 ] || die "--windows-build needs a folder"; windows=$(realpath -m -- "$2"); shift ;;
    --release-build) [ $# -ge 2 ] || die "--release-build needs a folder"; release=$(realpath -m -- "$2"); shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown option '$1' (try --help)" ;;
    esac
    shift
done

cd "$repo" || exit 1
# Nothing here reads input; Wine must not wait on a terminal either.
exec </dev/null

md5_bench=$native/bench/md5/md5_bench
linux_bench=$native/bench/linux/linux_bench
on_linux=0
[ "$(uname -s)" = Linux ] && on_linux=1
tray_bench=$windows/bench/tray/tray_bench.exe
input_bench=$windows/bench/input/input_bench.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrune-bench.XXXXXX")
status=0

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    "$repo/scripts/setup.sh" || die "installing the packages failed"
fi
if [ "$compile" = 1 ]; then
    # md5_bench builds optimised and without the preset's sanitizers (bench/md5/CMakeLists.txt).
    note "native: md5_bench in $native"
    cmake --preset native -B "$native" >/dev/null || die "configuring $native failed"
    cmake --build "$native" --target md5_bench || die "building md5_bench failed"
    if [ "$on_linux" = 1 ]; then
        note "native: linux_bench in $native; the measured quadrune in $release"
        cmake --build "$native" --target linux_bench || die "building linux_bench failed"
        cmake --preset linux-release -B "$release" >/dev/null || die "configuring $release failed"
        cmake --build "$release" --target quadrune || die "building the release quadrune failed"
    fi
    note "windows: tray_bench, input_bench in $windows"
    cmake --preset windows -B "$windows" >/dev/null || die "configuring $windows failed"
    cmake --build "$windows" --target tray_bench input_bench || die "building the Windows benchmarks failed"
fi
for program in "$md5_bench" "$tray_bench" "$input_bench"; do
    [ -x "$program" ] || [ -f "$program" ] || die "not built: $program (run without --no-build)"
done

# ---- the Wine session ----

export QUADRUNE_WINE_DIR=${QUADRUNE_BENCH_WINE_DIR:-$windows/wine-bench}
session=$repo/scripts/wine-session.sh
our_session=0
# shellcheck disable=SC2317  # run by the EXIT trap: shellcheck 0.9 misses that when the script ends in exit
finish() {
    if [ "$our_session" = 1 ]; then
        "$session" stop || true
    fi
    rm -rf -- "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

# ---- run ----

# Runs one benchmark, showing its own output and keeping it for the table.
run() {
    local name=$1
    shift
    note "$name"
    "$@" 2>&1 | tee "$work/$name.txt"
    local rc=${PIPESTATUS[0]}
    # Windows programs end their lines with CR LF.
    sed -i 's/\r$//' "$work/$name.txt"
    if [ "$rc" -ne 0 ]; then
        say "$name exited with $rc"
        status=1
    fi
}

run md5 "$md5_bench"
if [ "$on_linux" = 1 ]; then
    [ -x "$linux_bench" ] || die "not built: $linux_bench (run without --no-build)"
    [ -x "$release/bin/quadrune" ] || die "not built: $release/bin/quadrune (run without --no-build)"
    run linux "$linux_bench" "$release/bin/quadrune" "${presses[@]}"
fi

if ! "$session" status >/dev/null; then
    our_session=1
    note "Wine session in $QUADRUNE_WINE_DIR"
    "$session" start || die "the Wine session did not start"
fi
run tray "$repo/scripts/wine-run.sh" "$tray_bench"
run input "$repo/scripts/wine-run.sh" "$input_bench" "${presses[@]}"

# ---- the table ----

# "first second" from each benchmark's own lines; nothing when a figure is missing.
md5_times() {
    # Rates become times: ms for 64 MiB, us per seal.
    awk -v what="$1" -v scale="$2" -v format="$3" 'index($0, what) == 1 {
        for (i = 1; i < NF; i++) {
            if ($i == "ours") ours = $(i + 1)
            if ($i == "OpenSSL") theirs = $(i + 1)
        }
        if (ours > 0 && theirs > 0) printf format " " format "\n", scale / ours, scale / theirs
    }' "$work/md5.txt"
}
tray_times() {
    awk -v what="$1" 'index($0, what) == 1 && $(NF) == "us" { t[++n] = $(NF - 1) }
        END { if (n == 2) print t[1], t[2] }' "$work/tray.txt"
}
# The median (field 3 from the end) or the worst (the last field) of one input case.
input_time() {
    awk -v what="$1" -v field="$2" 'index($0, what) == 1 && $(NF) ~ /^[0-9.]+$/ { print $(NF - field) }' "$work/input.txt" |
        head -n 1
}
input_pair() {
    local first second
    first=$(input_time "$1" "$3")
    second=$(input_time "$2" "$3")
    [ -n "$first" ] && [ -n "$second" ] && echo "$first $second"
}

# "first second" of the Linux benchmark: one subject's input figure against another's (the
# listener that does nothing is the floor; the listener against itself is the noise), CPU
# likewise, memory and launch against their targets, and the refresh time against the
# hosts' own 10 ms coalescing.
linux_value() {
    awk -v what="$1" -v field="$2" 'index($0, what) == 1 { for (i = 1; i < NF; i++) if ($i == field) v = $(i + 1) }
        END { if (v != "") print v }' "$work/linux.txt"
}
linux_pair() {
    local first second
    first=$(linux_value "input round trip, $1, $2:" median)
    second=$(linux_value "input round trip, $1, $3:" median)
    [ -n "$first" ] && [ -n "$second" ] && echo "$first $second"
}
linux_cpu() {
    awk -v what="cpu with the pointer $3," -v first="$1" -v second="$2" 'index($0, what) == 1 {
            sub(/^[^:]*: /, ""); n = split($0, part, ", ")
            for (i = 1; i <= n; i++) { v = part[i]; sub(/ ms$/, "", v); name = v; sub(/ [0-9.]+$/, "", name); sub(/^.* /, "", v); ms[name] = v }
        }
        END { if (ms[first] != "" && ms[second] != "") print ms[first], ms[second] }' "$work/linux.txt"
}
linux_memory() {
    awk -v what="$1" -v target="$2" 'index($0, "memory of the game:") == 1 {
            for (i = 1; i < NF; i++) if ($i " " $(i + 1) == what) v = $(i + 2)
        }
        END { if (v != "") print v, target }' "$work/linux.txt"
}
linux_target() {
    local value
    value=$(linux_value "$1" "$2")
    [ -n "$value" ] && echo "$value $3"
}

rows=()
row() {
    local label=$1 unit=$2 pair=$3
    if [ -z "$pair" ]; then
        rows+=("$label|n/a|n/a|n/a")
        status=1
        return
    fi
    rows+=("$(awk -v label="$label" -v unit="$unit" -v pair="$pair" 'BEGIN {
        split(pair, t, " ")
        if (t[2] + 0 <= 0) { printf "%s|%s %s|%s %s|n/a", label, t[1], unit, t[2], unit; exit }
        r = t[1] / t[2]
        f = r < 10 ? "%.2f" : r < 100 ? "%.1f" : "%.0f"
        printf "%s|%s %s|%s %s|" f, label, t[1], unit, t[2], unit, r
    }')")
}

md5_pair=$(md5_times "MD5 of 64 MiB" 64000 %.1f)
seal_pair=$(md5_times "SealText of 200 bytes vs MD5()" 1000 %.3f)
hex_pair=$(md5_times "SealText vs MD5() + hex text" 1000 %.3f)
compose_pair=$(tray_times "composition, ")
refresh_pair=$(tray_times "refresh (compose + NIM_MODIFY), ")
lookup_pair=$(tray_times "lookup vs refresh, ")

row "MD5 of 64 MiB: ours / OpenSSL MD5()" ms "$md5_pair"
row "SealText of 200 B: ours / OpenSSL MD5()" us "$seal_pair"
row "SealText of 200 B: ours / MD5() + hex text" us "$hex_pair"
row "Tray composition: per pixel / one-shot DIB" us "$compose_pair"
row "Tray refresh: per pixel / one-shot DIB" us "$refresh_pair"
for size in 16 24 32; do
    row "Tray refresh at $size px: per cell / one-shot DIB" us "$(tray_times "refresh at $size px, ")"
done
row "Tray size lookup / whole refresh" us "$lookup_pair"
row "Input median: mh.dll / no hook" ms "$(input_pair "mh.dll" "no hook" 2)"
row "Input worst: mh.dll / no hook" ms "$(input_pair "mh.dll" "no hook" 0)"
row "Input median: game-thread hooks / mh.dll" ms "$(input_pair "hooks on the game" "mh.dll" 2)"
row "Input worst: game-thread hooks / mh.dll" ms "$(input_pair "hooks on the game" "mh.dll" 0)"

if [ "$on_linux" = 1 ]; then
    for keys in "keys that move the piece" "keys the game ignores"; do
        row "Linux input median, $keys: game / listener" ms "$(linux_pair "$keys" game listener)"
        row "  noise: listener again / listener" ms "$(linux_pair "$keys" "listener again" listener)"
        row "  listener / nobody listening" ms "$(linux_pair "$keys" listener nobody)"
    done
    row "Linux CPU, pointer still: game / listener" ms "$(linux_cpu game listener still)"
    for motion in "moving inside one band" "moving across the screen"; do
        row "Linux CPU, pointer $motion: game / listener" ms "$(linux_cpu game listener "$motion")"
        row "  noise: listener again / listener" ms "$(linux_cpu "listener again" listener "$motion")"
    done
    row "Linux RSS idle / 20 MB target" MB "$(linux_memory "idle RSS" 20)"
    row "Linux RSS after a box / 20 MB" MB "$(linux_memory "box RSS" 20)"
    row "Linux launch to picture median / 200 ms target" ms "$(linux_target "launch to the panel holding the first picture:" median 200)"
    row "Linux refresh to panel p95 / hosts' 10 ms" ms "$(linux_target "refresh to host holding the picture:" p95 10)"
fi

note "summary"
echo "Quadrune benchmarks at commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown), $(date -u '+%Y-%m-%d'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(wine --version 2>/dev/null || echo 'no wine')"
echo "ratio = first time / second time: below 1 the first is faster"
# Left-aligned names, right-aligned figures, each column as wide as its widest cell.
{
    echo "benchmark|first|second|ratio"
    printf '%s\n' "${rows[@]}"
} | awk -F'|' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
    END {
        for (r = 1; r <= NR; r++) {
            line = sprintf("%-" w[1] "s", cell[r, 1])
            for (i = 2; i <= 4; i++) line = line sprintf("  %" w[i] "s", cell[r, i])
            print line
        }
    }'
exit "$status"
