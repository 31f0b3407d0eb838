#!/usr/bin/env bash
# Installs what the build needs, then configures and builds the project.
# BUILD_DIR (default build) and CMAKE_ARGS choose the build folder and extra CMake options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
