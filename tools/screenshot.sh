#!/usr/bin/env bash
# Starts the program under a private Xvfb, waits, and saves a screenshot: tools/screenshot.sh out.png [seconds]
# Needs imagemagick (import) besides what setup.sh installs; with openbox installed the windows get a
# window manager's frames, as on a desktop.
#   SCREEN=1366x768   the screen's size (default 1600x1000)
#   STEPS=file        a bash file run after the wait instead of the screenshot: it drives the program with
#                     xdotool ($WID is the main window) and saves windows with `shot out.png [window]`
#                     (tools/screenshot_readme.steps makes the README's pictures).
# The program runs on a fresh copy of the program folder, so it starts as at a first start.
set -euo pipefail
out=${1:-/tmp/terav.png}
wait=${2:-3}
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
SCREEN=${SCREEN:-1600x1000}
STEPS=${STEPS:+$(realpath "$STEPS")}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$BUILD_DIR/Terav/." "$home/"
export out wait home STEPS
xvfb-run -a -s "-screen 0 ${SCREEN}x24" bash -c '
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & sleep 1; fi
  TERAV_HOME="$home/" "$home/Terav" & pid=$!
  sleep "$wait"
  shot() { import -window "${2:-root}" "$1"; echo "$1"; }
  if [ -n "$STEPS" ]; then
    WID=$(xdotool search --name "^OrvaneTerav" | tail -1)
    source "$STEPS"
  else
    shot "$out"
  fi
  kill $pid; wait $pid || true'
