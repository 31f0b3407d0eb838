#!/usr/bin/env bash
# Builds the WAV-loader fuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer in its own build
# folder, and runs it for a bounded time from the committed seed corpus. Any crash, leak, time-out or
# sanitizer report makes the script fail; the input that caused it is kept in the build folder.
# FUZZ_BUILD_DIR (default build-fuzz) and FUZZ_SECONDS (default 60) choose the folder and the run time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENCH_FUZZ=ON -DBENCH_SANITIZE=ON -DBENCH_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target wavora_fuzz_load -j"$(nproc)"

# New inputs go to a scratch corpus, so the committed seeds stay as they are.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavora-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

export WAVORA_DEVICE=loopback
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
"$build/tests/fuzz/wavora_fuzz_load" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch" "$root/tests/fuzz/corpus"
echo "fuzz: no crash, leak or sanitizer report in ${seconds} s"
