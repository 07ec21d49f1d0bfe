#!/usr/bin/env bash
# Runs the data-safety tests many at once, as `ctest -j` runs them, beside a CPU and disk load of its
# own, round after round, and says how many rounds passed: a test that fails only when the machine is
# busy fails here. Not run by CI (a round takes minutes and loads the whole machine); run it before a
# change to the case store's files or locks is merged.
#   tools/load/data_safety_under_load.sh [rounds]        (default 5)
#   BUILD_DIR=build        the build whose tests run (built beforehand)
#   TESTS='^DataSafety\.'  the ctest regex of the tests run
#   JOBS=$(nproc)          how many tests run at once
#   CPU=$(nproc)           busy loops of the CPU load
#   DISK=2                 writers of the disk load: each writes 64 MB and flushes it, over and over,
#                          in the temporary folder the tests make their program folders in
# Prints each round's result and the longest write of the two-instance test; exits 1 when a round failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
TESTS=${TESTS:-'^DataSafety\.'}
JOBS=${JOBS:-$(nproc)}
CPU=${CPU:-$(nproc)}
DISK=${DISK:-2}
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
    longest=$(grep -ho "two instances: .*" "$BUILD_DIR/Testing/Temporary/LastTest.log" 2>/dev/null | tail -1)
    echo "round $round: $result in $(($(date +%s) - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg)${longest:+; $longest}"
done
echo "$passed of $rounds rounds passed"
[[ $passed -eq $rounds ]]
