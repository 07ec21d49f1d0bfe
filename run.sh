#!/usr/bin/env bash
# Sets up, builds and starts the program (from its program folder build/Terav/).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD_DIR/Terav/Terav"
fi
exec "$BUILD_DIR/Terav/Terav"
