#!/usr/bin/env bash
# Builds the fuzzers (the WAV loader's and the panel-file loader's) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, and runs each from its committed seeds for its
# share of a bounded time. Any crash, leak, time-out or sanitizer report makes the script fail; the input
# that caused it is kept in the build folder.
# FUZZ_BUILD_DIR (default build-fuzz) and FUZZ_SECONDS (default 60, for all targets) choose the folder and
# the run time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENCH_FUZZ=ON -DBENCH_SANITIZE=ON -DBENCH_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target wavora_fuzz_load bench_fuzz_panel -j"$(nproc)"

# New inputs go to a scratch corpus per target, so the committed seeds stay as they are.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavora-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/wav" "$scratch/panel"
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

export WAVORA_DEVICE=loopback
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
half=$((seconds / 2))
"$build/tests/fuzz/wavora_fuzz_load" -max_total_time="$half" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch/wav" "$root/tests/fuzz/corpus"
# Panel files up to 64 kB; the loader's one line per refused file is not shown (sanitizer reports are).
QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/bench_fuzz_panel" -max_total_time="$((seconds - half))" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$scratch/panel" "$root/panels" "$root/tests/ui/panels"
echo "fuzz: no crash, leak or sanitizer report in ${seconds} s"
