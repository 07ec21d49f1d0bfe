#!/usr/bin/env bash
# Runs some of the tests many at once, as `ctest -j` runs them, beside a CPU and disk load of its own,
# round after round, and says how many rounds passed: a test that fails only when the machine is busy
# fails here. Not run by CI (a round takes minutes and loads the whole machine); run before a change to
# what the tests cover is merged, through the scripts beside it that name the tests
# (data_safety_under_load.sh, document_viewer_under_load.sh).
#   tools/load/tests_under_load.sh [rounds]   (default 5)
#   TESTS                  the ctest regex of the tests run (needed)
#   BUILD_DIR=build        the build whose tests run (built beforehand)
#   JOBS=$(nproc)          how many tests run at once
#   CPU=$(nproc)           busy loops of the CPU load
#   DISK=0                 writers of the disk load: each writes 64 MB and flushes it, over and over,
#                          in the temporary folder the tests make their program folders in
#   REPORT=                a pattern whose matches in the tests' output each round's line shows
# Prints each round's result; exits 1 when a round failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
TESTS=${TESTS:?the ctest regex of the tests to run}
JOBS=${JOBS:-$(nproc)}
CPU=${CPU:-$(nproc)}
DISK=${DISK:-0}
REPORT=${REPORT:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/terav-load.XXXXXX")

load=()
stop_load() {
    for pid in "${load[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${load[@]}"; do wait "$pid" 2>/dev/null; done
    load=()
    rm -rf "$scratch"
}
trap stop_load EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < CPU; i++)); do
    (while :; do :; done) &
    load+=($!)
done
for ((i = 0; i < DISK; i++)); do
    (while :; do
        dd if=/dev/zero of="$scratch/fill$i" bs=1M count=64 conv=fsync status=none
        rm -f "$scratch/fill$i"
    done) &
    load+=($!)
done

passed=0
for ((round = 1; round <= rounds; round++)); do
    start=$(date +%s)
    if (cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest -R "$TESTS" -j "$JOBS" --timeout 1800 \
            --output-on-failure >"$scratch/round.log" 2>&1); then
        passed=$((passed + 1))
        result=passed
    else
        result=FAILED
        # The whole output of every test of the round, kept for a look afterwards.
        kept="$BUILD_DIR/Testing/load-round-$round.log"
        cp "$BUILD_DIR/Testing/Temporary/LastTest.log" "$kept" 2>/dev/null
        grep -E "Failed|\*\*\*|Failure" "$scratch/round.log" | head -20
        echo "the output of every test: $kept"
    fi
    reported=""
    [[ -n $REPORT ]] && reported=$(grep -ho "$REPORT" "$BUILD_DIR/Testing/Temporary/LastTest.log" 2>/dev/null | paste -sd";" -)
    echo "round $round: $result in $(($(date +%s) - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg)${reported:+; $reported}"
done
echo "$passed of $rounds rounds passed"
[[ $passed -eq $rounds ]]
