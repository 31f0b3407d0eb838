#!/usr/bin/env bash
# Builds input_latency and runs it on a real X server (Xvfb) and headless: STEPS steps (default 40) from
# silence to a sine on the loopback cable, each timed to the first picture of the oscilloscope and of the
# analyser that shows it, beside the floor for whole blocks measured in the same run. BUILD_DIR chooses
# the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target input_latency
run="$build/benchmarks/acquisition/input_latency"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb WAVORA_DEVICE=loopback "$run" "${1:-40}"
echo
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$run" "${1:-40}"
