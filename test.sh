#!/usr/bin/env bash
# Sets up, builds (with benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" -j "$(nproc)" --target benchmarks
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
