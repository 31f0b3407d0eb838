#!/usr/bin/env bash
# Builds and runs the start-up footprint comparison, headless on the loopback cable: RUNS runs (default 5)
# each of bench and of a reference window holding one QwtPlot, as separate processes; prints the medians
# of the time from the process start to the main window shown and of the peak resident memory (bench
# with every panel opened once), and their ratios; then the memory resident after SECONDS (default 4) with
# the main panel, the oscilloscope and the analyser shown, beside the reference's. BUILD_DIR chooses the
# build folder (default build). Under a real X server run the program itself (see docs/performance.md).
#   run_footprint.sh [RUNS] [SECONDS]
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target startup_footprint
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/startup/startup_footprint" "${1:-5}" "${2:-4}"
