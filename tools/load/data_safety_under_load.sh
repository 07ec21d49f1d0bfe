#!/usr/bin/env bash
# The data-safety tests under a CPU and disk load (tests_under_load.sh): run before a change to the case
# store's files or locks is merged. Prints the longest write of the tests of instances writing back to
# back each round.
#   tools/load/data_safety_under_load.sh [rounds]   (default 5; BUILD_DIR, JOBS, CPU, DISK as there)
#   TESTS='^DataSafety\.'  the ctest regex of the tests run
export TESTS=${TESTS:-'^DataSafety\.'} DISK=${DISK:-2} REPORT='[a-z0-9]* instances: .*'
exec "$(dirname "$0")/tests_under_load.sh" "$@"
