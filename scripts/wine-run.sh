#!/usr/bin/env bash
# Runs one Windows program in its build tree's Wine session (the emulator ctest runs Windows
# tests through): scripts/wine-run.sh prog.exe [args...]
#
# Starts the session when none is live, so a single test runs by hand too (it stays up for
# the next run; end it with scripts/wine-session.sh stop). The program's output, exit code
# (low 8 bits) and a crash (exit code 5, no dialog) come back as Wine gives them; a program
# still running after $QUADRUNE_WINE_TIMEOUT seconds (default 600) is ended with exit code 124.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ $# -lt 1 ]; then
    echo "usage: $0 prog.exe [args...]" >&2
    exit 2
fi
prog=$1
shift
if [ ! -f "$prog" ]; then
    say "no such program: $prog"
    exit 2
fi

# By hand the session is the one of the build tree the program was built in.
build_tree_of() {
    local d
    d=$(cd "$(dirname "$1")" && pwd)
    while [ "$d" != / ]; do
        [ -f "$d/CMakeCache.txt" ] && { echo "$d"; return 0; }
        d=$(dirname "$d")
    done
    return 1
}
if [ -z "${QUADRUNE_WINE_DIR:-}" ]; then
    tree=$(build_tree_of "$prog") || tree=$repo/build/windows
    export QUADRUNE_WINE_DIR=$tree/wine
fi

"$repo/scripts/wine-session.sh" start
eval "$("$repo/scripts/wine-session.sh" env)"

# A caller without standard input (CI) gets an empty one.
{ : <&0; } 2>/dev/null || exec </dev/null

# Wine's background processes inherit the streams of whoever started them. The program writes
# to files that tail copies out, so nothing that outlives it holds our caller's pipes open.
out=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf -- "$out"' EXIT
: >"$out/stdout"
: >"$out/stderr"
# When ctest kills this script at its own timeout, the program must not outlive it: the
# parent-death signal reaches timeout, which passes it on to the program.
setpriv --pdeathsig TERM timeout --kill-after=10 "${QUADRUNE_WINE_TIMEOUT:-600}" wine "$prog" "$@" \
    <&0 >"$out/stdout" 2>"$out/stderr" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null' INT TERM
tail -s 0.1 -n +1 --pid="$pid" -f "$out/stdout" &
copy_out=$!
tail -s 0.1 -n +1 --pid="$pid" -f "$out/stderr" >&2 &
copy_err=$!

rc=0
wait "$pid" || rc=$?
# A signal trapped above interrupts the first wait; the program's own end comes here.
while kill -0 "$pid" 2>/dev/null; do
    wait "$pid" || rc=$?
done
wait "$copy_out" "$copy_err" || true
if [ "$rc" -eq 124 ]; then
    say "$prog did not finish within ${QUADRUNE_WINE_TIMEOUT:-600} s"
fi
exit "$rc"
