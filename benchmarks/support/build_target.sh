# Sourced by a benchmark's run script: its programs keep their settings in a fresh folder
# (fresh_settings.sh); sets `root` (this tree) and `build` (BUILD_DIR, default build) and gives
# build_target TARGET, which configures that build and builds the benchmark program TARGET in it.
source "$(dirname "${BASH_SOURCE[0]}")/../fresh_settings.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$root/build}

build_target() {
    cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target "$1" -j4 >/dev/null
}
