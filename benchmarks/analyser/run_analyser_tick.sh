#!/usr/bin/env bash
# Builds and runs the analyser display-tick comparison: TICKS (default 400) ticks of each kind, interleaved,
# headless; prints the median time of a tick and of a tick with its redraw, and their ratios.
# BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target analyser_tick
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/analyser/analyser_tick" "${1:-400}"
