#!/usr/bin/env bash
# Builds and runs the acquisition run twice, headless (offscreen) and on a real X server (Xvfb): both
# instruments on the loopback cable hearing a frame counter, for SECONDS (default 60) as they are, beside
# BEFORE seconds (default 10) of the blocking acquisition they used before and an idle phase; prints blocks
# per second, frames lost or repeated, the user-interface thread's wait for input, CPU and launcher-press
# medians side by side. BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target acquisition_run
run="$build/benchmarks/acquisition/acquisition_run"
echo "== offscreen"
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$run" "${1:-60}" "${2:-10}"
echo
echo "== Xvfb"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb WAVORA_DEVICE=loopback "$run" "${1:-60}" "${2:-10}"
