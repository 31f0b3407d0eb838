#!/usr/bin/env bash
# Builds and runs the acquisition throughput run: both instruments shown for SECONDS (default 10), headless
# on the loopback cable; prints blocks recorded per second, display tick and redraw medians, and CPU used.
# BUILD_DIR chooses the build folder (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target acquisition_run -j"$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/acquisition/acquisition_run" "${1:-10}"
