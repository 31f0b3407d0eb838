#!/usr/bin/env bash
# Builds and runs the Start latency run: the function generator started STARTS times (default 20),
# headless on the loopback cable; prints the click-to-first-sound medians of a Start and of a start that
# waits for the next generation tick, beside the tick interval. BUILD_DIR chooses the build folder
# (default build).
set -euo pipefail
source "$(dirname "$0")/../fresh_settings.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target start_latency -j4 >/dev/null
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/generation/start_latency" "${1:-20}"
