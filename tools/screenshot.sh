#!/usr/bin/env bash
# Starts the program under a private Xvfb, waits, and saves a screenshot: tools/screenshot.sh out.png [seconds]
# Needs imagemagick (import) besides what setup.sh installs.
set -euo pipefail
out=${1:-/tmp/terav.png}
wait=${2:-3}
BUILD_DIR=${BUILD_DIR:-build}
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
  '$BUILD_DIR/Terav/Terav' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid; wait \$pid || true"
echo "$out"
