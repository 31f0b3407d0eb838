#!/usr/bin/env bash
# Builds and runs the Start latency run: the function generator started STARTS times (default 20),
# headless on the loopback cable; prints the click-to-first-sound medians of a Start and of a start that
# waits for the next generation tick, beside the tick interval. BUILD_DIR chooses the build folder
# (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target start_latency
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/generation/start_latency" "${1:-20}"
