#!/usr/bin/env bash
# Builds and runs the settings file figures, headless: the first read of the settings (at a run's start)
# and a save (at a panel's close), with the settings file a session of the bench leaves, the largest file
# read (256 KiB of short keys) and a file of 100 MB and 1.1 million keys; RUNS runs each (default 9),
# medians, and the resident memory the read added. BUILD_DIR chooses the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
build_target settings_files
QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$build/benchmarks/settings/settings_files" "${1:-9}"
