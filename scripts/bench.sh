#!/usr/bin/env bash
# Runs the project's benchmarks, prints their tables and writes them to bench/RESULTS.md.
# Windows: MD5 against OpenSSL (native), the tray icon's composition against a one-shot DIB
# and the input delay with and without mh.dll (both under Wine). Linux: the release program's
# input round trip and CPU against a listener that does nothing (the floor), beside the
# harness's own noise, and its memory, launch and refresh-to-panel times on a private
# desktop; and the whole desktop's CPU (game, panel, bus daemon, X server) in real panels
# against an item of the bench's own that changes its picture as often, with the bytes each
# panel fetches per NewIcon. Builds what it needs; works from any folder.
#
#   scripts/bench.sh [--only windows|linux] [--presses N] [--rounds N] [--note TEXT]
#                    [--no-setup] [--no-build]
#                    [--native-build DIR] [--windows-build DIR] [--release-build DIR]
#
#   --only windows|linux one platform's benchmarks (default: both; Linux's only on Linux)
#   --presses N          key presses per input case (default: each benchmark's own)
#   --rounds N           rounds of the Linux benchmarks (default: their own, 3)
#   --note TEXT          what else the machine was doing, written beside the figures
#   --no-setup           skip scripts/setup.sh (the packages are known to be there)
#   --no-build           run the benchmarks already built
#   --native-build DIR   native build tree for md5_bench, linux_bench and linux_desktop_bench
#                        (default build/native)
#   --release-build DIR  linux-release build tree of the quadrune the Linux benchmarks measure
#                        (default build/linux-release)
#   --windows-build DIR  Windows build tree for the others (default build/windows)
#
# Each platform that ran gets its section of bench/RESULTS.md rewritten: its table, the
# commit, the machine and its load; the other platform's section stays as it was.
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
rounds=()
only=
machine_note=

while [ $# -gt 0 ]; do
    case $1 in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    --presses)
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--presses needs a positive number"
        presses=("$2")
        shift
        ;;
    --rounds)
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--rounds needs a positive number"
        rounds=("$2")
        shift
        ;;
    --only)
        [[ ${2:-} =~ ^(windows|linux)$ ]] || die "--only needs windows or linux"
        only=$2
        shift
        ;;
    --note) [ $# -ge 2 ] || die "--note needs a text"; machine_note=$2; shift ;;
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
desktop_bench=$native/bench/linux/linux_desktop_bench
tray_bench=$windows/bench/tray/tray_bench.exe
input_bench=$windows/bench/input/input_bench.exe
results=$repo/bench/RESULTS.md
on_linux=0
[ "$(uname -s)" = Linux ] && on_linux=1
run_windows=1
run_linux=$on_linux
case $only in
windows) run_linux=0 ;;
linux)
    [ "$on_linux" = 1 ] || die "the Linux benchmark runs on Linux only"
    run_windows=0
    ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrune-bench.XXXXXX")
status=0
# The commit measured is the one built, whatever changes while the benchmarks run.
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$repo" diff --quiet HEAD -- . ':!bench/RESULTS.md' 2>/dev/null || commit="$commit with uncommitted changes"

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    "$repo/scripts/setup.sh" || die "installing the packages failed"
fi
if [ "$compile" = 1 ]; then
    # The benchmarks build optimised and without the preset's sanitizers (bench/*/CMakeLists.txt).
    if [ "$run_windows" = 1 ] || [ "$run_linux" = 1 ]; then
        cmake --preset native -B "$native" >/dev/null || die "configuring $native failed"
    fi
    if [ "$run_windows" = 1 ]; then
        note "native: md5_bench in $native"
        cmake --build "$native" --target md5_bench || die "building md5_bench failed"
    fi
    if [ "$run_linux" = 1 ]; then
        note "native: linux_bench, linux_desktop_bench in $native; the measured quadrune in $release"
        cmake --build "$native" --target linux_bench linux_desktop_bench || die "building the Linux benchmarks failed"
        cmake --preset linux-release -B "$release" >/dev/null || die "configuring $release failed"
        cmake --build "$release" --target quadrune || die "building the release quadrune failed"
    fi
    if [ "$run_windows" = 1 ]; then
        note "windows: tray_bench, input_bench in $windows"
        cmake --preset windows -B "$windows" >/dev/null || die "configuring $windows failed"
        cmake --build "$windows" --target tray_bench input_bench || die "building the Windows benchmarks failed"
    fi
fi
programs=()
[ "$run_windows" = 1 ] && programs+=("$md5_bench" "$tray_bench" "$input_bench")
[ "$run_linux" = 1 ] && programs+=("$linux_bench" "$desktop_bench" "$release/bin/quadrune")
for program in "${programs[@]}"; do
    [ -f "$program" ] || die "not built: $program (run without --no-build)"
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

# The 1-minute load average: the other work the figures were measured beside.
load_now() { cut -d' ' -f1 /proc/loadavg; }

if [ "$run_linux" = 1 ]; then
    linux_load=$(load_now)
    # linux_bench takes its presses and rounds by place; 0 keeps its own default.
    run linux "$linux_bench" "$release/bin/quadrune" "${presses[0]:-0}" "${rounds[0]:-0}"
    run desktop "$desktop_bench" "$release/bin/quadrune" "${rounds[0]:-0}"
    linux_load="$linux_load at the start, $(load_now) at the end"
fi
if [ "$run_windows" = 1 ]; then
    windows_load=$(load_now)
    run md5 "$md5_bench"
    if ! "$session" status >/dev/null; then
        our_session=1
        note "Wine session in $QUADRUNE_WINE_DIR"
        "$session" start || die "the Wine session did not start"
    fi
    run tray "$repo/scripts/wine-run.sh" "$tray_bench"
    run input "$repo/scripts/wine-run.sh" "$input_bench" "${presses[@]}"
    windows_load="$windows_load at the start, $(load_now) at the end"
fi

# ---- the tables ----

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

# The word after `field` on the Linux benchmark's line that starts with `what`.
linux_value() {
    awk -v what="$1" -v field="$2" 'index($0, what) == 1 { for (i = 1; i < NF; i++) if ($i == field) v = $(i + 1) }
        END { if (v != "") print v }' "$work/linux.txt"
}
# One subject's median input round trip against another's.
linux_pair() {
    local first second
    first=$(linux_value "input round trip, $1, $2:" median)
    second=$(linux_value "input round trip, $1, $3:" median)
    [ -n "$first" ] && [ -n "$second" ] && echo "$first $second"
}
# The noise of the input round trips: the listener's second run against its first.
linux_input_noise() {
    sed -n "s/^input ratio, $1: .*; noise (listener again \/ listener) median \([0-9.]*\),.*/\1/p" "$work/linux.txt"
}
linux_cpu() {
    awk -v what="cpu with the pointer $3," -v first="$1" -v second="$2" 'index($0, what) == 1 {
            sub(/^[^:]*: /, ""); n = split($0, part, ", ")
            for (i = 1; i <= n; i++) { v = part[i]; sub(/ ms$/, "", v); name = v; sub(/ [0-9.]+$/, "", name); sub(/^.* /, "", v); ms[name] = v }
        }
        END { if (ms[first] != "" && ms[second] != "") print ms[first], ms[second] }' "$work/linux.txt"
}
# The per-round CPU ratio of a motion, "median (lowest-highest)": the game's (field 1) or
# the noise's (field 2).
linux_cpu_ratio() {
    grep -F "cpu ratio, $1" "$work/linux.txt" | sed 's/^[^:]*: //' |
        awk -F'; ' -v field="$2" '{ n = split($field, word, " "); if (n >= 2) print word[n - 1], word[n] }'
}
# "RSS (PSS)" of the game at one moment: idle, box open or after the box.
linux_memory() {
    sed -n 's/^memory of the game: //p' "$work/linux.txt" | awk -F'; ' -v what="$1 RSS " '{
            for (i = 1; i <= NF; i++)
                if (index($i, what) == 1) { split(substr($i, length(what) + 1), word, " "); print word[1] " MB (" word[4] " MB)" }
        }'
}
# The whole desktop's figures in one panel: "game floor" CPU totals in ms of a case, its
# per-round ratio or noise as "median (lowest-highest)", and the bytes per NewIcon.
desktop_hosts() { sed -n 's/^desktop bytes per NewIcon, \([^:]*\):.*/\1/p' "$work/desktop.txt"; }
desktop_cpu() {
    grep -F "desktop cpu, $1, $2, " "$work/desktop.txt" | grep -F ' per run, median: ' |
        sed -n 's/.*median: game \([0-9.]*\) ms.*; floor item \([0-9.]*\) ms.*; floor item again.*/\1 \2/p'
}
desktop_ratio() {
    grep -F "desktop cpu, $1, $2, per round" "$work/desktop.txt" | sed 's/^[^:]*: //' |
        awk -F'; ' -v field="$3" '{ n = split($field, word, " "); if (n >= 2) print word[n - 1], word[n] }'
}
desktop_bytes() {
    sed -n "s/^desktop bytes per NewIcon, $1: game \([0-9]*\) B .*; floor item \([0-9]*\) B .*/\1 \2/p" "$work/desktop.txt"
}
linux_target() {
    local value
    value=$(linux_value "$1" "$2")
    [ -n "$value" ] && echo "$value $3"
}

# One row of a table: its name, the two figures in `unit` and their ratio, or the ratio
# and noise given. A missing figure shows as n/a and fails the run.
rows=()
row() {
    local label=$1 unit=$2 pair=$3 ratio=${4:-} noise=${5:-—}
    if [ -z "$pair" ] && [ -z "$ratio" ]; then
        rows+=("$label|n/a|n/a|n/a|$noise")
        status=1
        return
    fi
    rows+=("$(awk -v label="$label" -v unit="$unit" -v pair="$pair" -v ratio="$ratio" -v noise="$noise" 'BEGIN {
        if (split(pair, t, " ") < 2) { t[1] = "—"; t[2] = "—"; unit = "" }
        first = t[1] (unit == "" ? "" : " " unit); second = t[2] (unit == "" ? "" : " " unit)
        if (ratio == "" && t[2] + 0 <= 0) ratio = "—"
        if (ratio == "") { r = t[1] / t[2]; ratio = sprintf(r < 10 ? "%.2f" : r < 100 ? "%.1f" : "%.0f", r) }
        printf "%s|%s|%s|%s|%s", label, first, second, ratio, noise
    }')")
}
# A row whose first figure is a text of its own, held against a target.
row_text() {
    local label=$1 text=$2 target=${3:-—}
    if [ -z "$text" ]; then
        rows+=("$label|n/a|$target|—|—")
        status=1
        return
    fi
    rows+=("$label|$text|$target|—|—")
}

# The rows as a Markdown table of `columns` columns (4 or 5), the figures right-aligned
# and every column as wide as its widest cell, so that the text reads as a table too.
table() {
    local columns=$1 header=$2
    {
        echo "$header"
        printf '%s\n' "${rows[@]}"
    } | awk -F'|' -v columns="$columns" '
        # Characters, not bytes: UTF-8 continuation bytes take no column.
        function width(text,    bytes) { bytes = length(text); return bytes - gsub(/[\200-\277]/, "", text) }
        function pad(text, to, right,    spaces) {
            spaces = sprintf("%" (to - width(text)) "s", "")
            return right ? spaces text : text spaces
        }
        function line(r,    text, i) {
            text = "| " pad(cell[r, 1], w[1], 0) " |"
            for (i = 2; i <= columns; i++) text = text " " pad(cell[r, i], w[i], 1) " |"
            return text
        }
        function dashes(n,    text) { text = sprintf("%" n "s", ""); gsub(/ /, "-", text); return text }
        { for (i = 1; i <= columns; i++) { cell[NR, i] = $i; if (width($i) > w[i]) w[i] = width($i) } }
        END {
            print line(1)
            rule = "|" dashes(w[1] + 2) "|"
            for (i = 2; i <= columns; i++) rule = rule dashes(w[i] + 1) ":|"
            print rule
            for (r = 2; r <= NR; r++) print line(r)
        }'
}

os_name() { (. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-an unknown system}"); }

# What was measured where: the commit, the day, the machine, its load and the note.
measured_on() {
    local load=$1 what=$2 software=$3 cpu
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    echo "Measured at commit $commit on $(date -u '+%Y-%m-%d'): $what."
    echo "Machine: $(nproc) cores of ${cpu:-an unknown CPU}, $software;"
    echo "load $load (1-minute averages).${machine_note:+ $machine_note}"
}

# Puts a section's new text between its markers in bench/RESULTS.md, leaving the rest;
# without those markers the file is made afresh from its frame.
results_frame() {
    cat <<'FRAME'
# Benchmark results

Written by `scripts/bench.sh`: a run rewrites the section of each platform it measured and leaves
the other as it was. How to run the benchmarks and how to read these tables: "Benchmarks" in
[docs/DEVELOPING.md](../docs/DEVELOPING.md#benchmarks).

## Windows, under Wine (MD5 natively)

<!-- windows: written by scripts/bench.sh -->
Not measured yet.
<!-- windows: end -->

## Linux

<!-- linux: written by scripts/bench.sh -->
Not measured yet.
<!-- linux: end -->
FRAME
}
record() {
    local section=$1 text=$2
    grep -qxF "<!-- $section: end -->" "$results" 2>/dev/null || results_frame >"$results"
    awk -v begin="<!-- $section: written by scripts/bench.sh -->" -v end="<!-- $section: end -->" -v text="$text" '
        $0 == end { skipping = 0 }
        !skipping { print }
        $0 == begin { while ((getline line < text) > 0) print line; skipping = 1 }' "$results" >"$work/results.md" &&
        cat "$work/results.md" >"$results"
}

if [ "$run_windows" = 1 ]; then
    rows=()
    row "MD5 of 64 MiB: ours / OpenSSL MD5()" ms "$(md5_times "MD5 of 64 MiB" 64000 %.1f)"
    row "SealText of 200 B: ours / OpenSSL MD5()" µs "$(md5_times "SealText of 200 bytes vs MD5()" 1000 %.3f)"
    row "SealText of 200 B: ours / MD5() + hex text" µs "$(md5_times "SealText vs MD5() + hex text" 1000 %.3f)"
    row "Tray composition: per pixel / one-shot DIB" µs "$(tray_times "composition, ")"
    row "Tray refresh: per pixel / one-shot DIB" µs "$(tray_times "refresh (compose + NIM_MODIFY), ")"
    for size in 16 24 32; do
        row "Tray refresh at $size px: per cell / one-shot DIB" µs "$(tray_times "refresh at $size px, ")"
    done
    row "Tray size lookup / whole refresh" µs "$(tray_times "lookup vs refresh, ")"
    row "Input median: mh.dll / no hook" ms "$(input_pair "mh.dll" "no hook" 2)"
    row "Input worst: mh.dll / no hook" ms "$(input_pair "mh.dll" "no hook" 0)"
    row "Input median: hooks on the game's thread / mh.dll" ms "$(input_pair "hooks on the game" "mh.dll" 2)"
    row "Input worst: hooks on the game's thread / mh.dll" ms "$(input_pair "hooks on the game" "mh.dll" 0)"
    input_presses=$(sed -n 's/.*, \([0-9]*\) presses per case$/\1/p' "$work/input.txt" | head -n 1)
    {
        measured_on "$windows_load" "input_bench with ${input_presses:-an unknown number of} presses per case" \
            "$(os_name), $(wine --version 2>/dev/null || echo 'no Wine')"
        echo
        table 4 "Benchmark|First|Second|Ratio"
    } >"$work/windows.md"
    record windows "$work/windows.md"
fi

if [ "$run_linux" = 1 ]; then
    rows=()
    for keys in "keys that move the piece" "keys the game ignores"; do
        row "Key round trip of another program, median, $keys: game / listener" ms \
            "$(linux_pair "$keys" game listener)" "" "$(linux_input_noise "$keys")"
    done
    row "Key round trip, keys the game ignores: listener / nobody listening" ms \
        "$(linux_pair "keys the game ignores" listener nobody)"
    row "CPU, pointer still: game / listener" ms "$(linux_cpu game listener still)"
    row "CPU, pointer moving inside one column's band: game / listener" ms \
        "$(linux_cpu game listener "moving inside one band")" \
        "$(linux_cpu_ratio "pointer moving inside one band" 1)" "$(linux_cpu_ratio "pointer moving inside one band" 2)"
    row "The same, less each one's CPU with the pointer still" "" "" \
        "$(linux_cpu_ratio "added by motion" 1)" "$(linux_cpu_ratio "added by motion" 2)"
    row "CPU, pointer swinging across the screen (the piece follows)" ms \
        "$(linux_cpu game listener "moving across the screen")" \
        "$(linux_cpu_ratio "pointer moving across the screen" 1)" "$(linux_cpu_ratio "pointer moving across the screen" 2)"
    row_text "Memory idle, no box opened yet: RSS (PSS)" "$(linux_memory idle)" "20 MB target"
    row_text "Memory with the close question open: RSS (PSS)" "$(linux_memory "box open")"
    row_text "Memory after the box closed: RSS (PSS)" "$(linux_memory "after the box")"
    row "Launch → the panel holds the first picture, median / target" ms \
        "$(linux_target "launch to the panel holding the first picture:" median 200)"
    row "The game's CPU time until then, median / launch median" ms \
        "$(echo "$(linux_value "launch, the game's CPU time" median)" "$(linux_value "launch to the panel holding" median)" | awk 'NF == 2')"
    row "Refresh → the panel holds the new picture, p95 / hosts' 10 ms" ms \
        "$(linux_target "refresh to host holding the picture:" p95 10)"
    hosts=$(desktop_hosts)
    [ -n "$hosts" ] || row "Whole desktop in a real panel: game / floor item" ms ""
    for host in $hosts; do
        for case in "pointer swinging across the screen" "keys moving the piece"; do
            row "Whole desktop in $host, $case: game / floor item" ms "$(desktop_cpu "$host" "$case")" \
                "$(desktop_ratio "$host" "$case" 1)" "$(desktop_ratio "$host" "$case" 2)"
        done
        row "Bytes $host fetched per NewIcon: game / floor item" B "$(desktop_bytes "$host")"
    done
    bench_line=$(sed -n 's/^linux_bench: [^,]*, \([0-9]*\) presses per case, \([0-9]*\) rounds,.*/rounds: \2, presses per case: \1/p' "$work/linux.txt")
    {
        measured_on "$linux_load" "linux_bench and linux_desktop_bench on the linux-release build (${bench_line:-rounds and presses unknown})" \
            "$(os_name)"
        echo
        table 5 "Benchmark|First|Second|Ratio|Noise"
        if grep -q '^request ' "$work/linux.txt"; then
            echo
            echo "Outsized menu requests, each answered before the next \`Get\`:"
            echo
            sed -n 's/^request \(.*\)$/- \1/p' "$work/linux.txt"
        fi
        if grep -q '^desktop cpu, .* per run, median: ' "$work/desktop.txt"; then
            echo
            echo "The whole desktop, where the CPU went in the median run (item: the game, or the floor item"
            echo "and the listener), and what each panel fetched:"
            echo
            sed -n 's/^desktop cpu, \(.*\), [0-9]* s per run, median: \(.*\)$/- \1: \2/p; s/^desktop bytes per NewIcon, \(.*\)$/- bytes per NewIcon in \1/p' "$work/desktop.txt"
        fi
    } >"$work/linux.md"
    record linux "$work/linux.md"
fi

note "summary (written to bench/RESULTS.md)"
for section in windows linux; do
    [ -f "$work/$section.md" ] && { echo; cat "$work/$section.md"; }
done
exit "$status"
