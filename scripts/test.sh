#!/usr/bin/env bash
# The test command: installs what is missing, builds the native and the Windows presets
# (build/native, build/windows) and runs both test suites, the Windows one under Wine.
# Ends with a summary; exits non-zero when anything failed. Works from any folder.
set -uo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$repo" || exit 1
# Nothing here reads input; Wine must not wait on a terminal either.
exec </dev/null

PRESETS=(native windows)
jobs=$(nproc)
results=()
passed_all=0
failed_all=0
status=0

# Prints "passed total" from ctest's closing line, nothing when it ran no test.
ctest_counts() {
    sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$1" |
        tail -n 1 | awk '{ print $2 - $1, $2 }'
}

run_preset() {
    local preset=$1 log=build/$1/ctest.log start counts passed total
    start=$SECONDS
    note "$preset: configure"
    if ! cmake --preset "$preset"; then
        results+=("$preset configure failed")
        return 1
    fi
    note "$preset: build (-j$jobs)"
    if ! cmake --build --preset "$preset" -j "$jobs"; then
        results+=("$preset build failed")
        return 1
    fi
    note "$preset: tests (built in $((SECONDS - start)) s)"
    start=$SECONDS
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    note "$preset: tests ran in $((SECONDS - start)) s"
    counts=$(ctest_counts "$log")
    if [ -z "$counts" ]; then
        results+=("$preset ran no test")
        return 1
    fi
    read -r passed total <<<"$counts"
    passed_all=$((passed_all + passed))
    failed_all=$((failed_all + total - passed))
    if [ "$rc" -ne 0 ] || [ "$passed" -ne "$total" ]; then
        results+=("$preset $passed/$total passed (failed: $(failed_names "$log"))")
        return 1
    fi
    results+=("$preset $passed/$total passed")
}

# The names under ctest's "The following tests FAILED:" list.
failed_names() {
    sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$1" |
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).*/\1/p' | paste -sd ' ' -
}

note "setup"
if ! "$repo/scripts/setup.sh" test; then
    echo "quadrune tests: setup failed"
    exit 1
fi

for preset in "${PRESETS[@]}"; do
    run_preset "$preset" || status=1
done

echo
summary=$(printf '%s, ' "${results[@]}")
echo "quadrune tests: ${summary%, }"
echo "quadrune: $passed_all passed, $failed_all failed"
exit "$status"
