#!/usr/bin/env bash
# Renders every panel of bench (the main panel and the six instruments) to PNG files, headless, with
# signals on their graphs: the real program runs on the loopback cable while the test driver plays the
# "pictures" session (generator playing a sine and a triangle, oscilloscope and analyser showing them,
# AM and FM/PM generators running) and saves each window as it is drawn.
# BUILD_DIR (default build) chooses the build folder, PICTURES_DIR (default docs/pictures) the output.
# The program starts from fresh settings, so the caller's own kept settings change no picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
pictures=${PICTURES_DIR:-$root/docs/pictures}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target bench bench_journey_driver -j"$(nproc)" >/dev/null

mkdir -p "$pictures"
pictures=$(cd "$pictures" && pwd)
runtime=$(mktemp -d "${TMPDIR:-/tmp}/render-panels-XXXXXX")
trap 'rm -rf "$runtime"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback XDG_RUNTIME_DIR="$runtime" \
  XDG_CONFIG_HOME="$runtime/config" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  LD_PRELOAD="$build/tests/journey/libbench_journey_driver.so" BENCH_DRIVER=pictures BENCH_PICTURES_DIR="$pictures" \
  "$build/bench/bench" >"$runtime/session.log" 2>&1 || status=$?

if [ "$status" -ne 0 ] || grep -q '^FAIL ' "$runtime/session.log" || ! grep -q '^SUMMARY ' "$runtime/session.log"; then
  cat "$runtime/session.log" >&2
  echo "render-panels: the pictures session failed (bench exit code $status)" >&2
  exit 1
fi
grep '^STEP save ' "$runtime/session.log" | sed 's/^STEP save /render-panels: wrote /'
