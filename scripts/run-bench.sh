#!/usr/bin/env bash
# Builds the project and starts the bench. Arguments go to bench (for example -platform offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/bench/bench" "$@"
