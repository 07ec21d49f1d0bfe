#!/usr/bin/env bash
# The data-safety tests under a CPU and disk load (tests_under_load.sh): run before a change to the case
# store's files or locks is merged. Prints the longest write of the two-instance test each round.
#   tools/load/data_safety_under_load.sh [rounds]   (default 5; BUILD_DIR, JOBS, CPU, DISK as there)
export TESTS='^DataSafety\.' DISK=${DISK:-2} REPORT='two instances: .*'
exec "$(dirname "$0")/tests_under_load.sh" "$@"
