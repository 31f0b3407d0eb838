#!/usr/bin/env bash
# Builds and runs the CPU comparison of the analyser's settings: the settings at start beside 65536 points
# and the spectrograms, ROUNDS (default 3) alternating rounds of SECONDS (default 4) each, headless on the
# loopback cable. BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target spectrogram_cpu
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/analyser/spectrogram_cpu" "${1:-3}" "${2:-4}"
