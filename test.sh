#!/usr/bin/env bash
# Sets up, builds (with benchmarks) and runs every test; then builds the tests again with the address
# and undefined-behaviour sanitizers (no benchmarks) and runs them there too.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" -j "$(nproc)" --target benchmarks
(cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600)

SANITIZE_DIR=${SANITIZE_DIR:-build-asan}
cmake -S . -B "$SANITIZE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERAV_SANITIZE=ON -DTERAV_BENCHMARKS=OFF >/dev/null
cmake --build "$SANITIZE_DIR" -j "$(nproc)"
cd "$SANITIZE_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 1800
