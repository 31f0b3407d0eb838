#!/usr/bin/env bash
# Builds and runs the analyser display-tick comparison: TICKS (default 400) ticks of each kind, interleaved,
# headless; prints the median time of a tick and of a tick with its redraw, and their ratios.
# BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../fresh_settings.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target analyser_tick -j"$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/analyser/analyser_tick" "${1:-400}"
