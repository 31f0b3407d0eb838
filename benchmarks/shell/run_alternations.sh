#!/usr/bin/env bash
# Builds and runs the panel alternation run: the function generator opened and closed, then the AM, FM/PM
# or MIA panel in turn, COUNT times (default 100) after a few warm-up rounds, headless on the loopback
# cable; prints running event loops, loaded panels and resident memory before and after.
# BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target panel_alternations
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/shell/panel_alternations" "${1:-100}"
