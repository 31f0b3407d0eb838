#!/usr/bin/env bash
# Builds the fuzz targets (the WAV loader's, the panel-file loader's and the settings file's) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build folder and runs each from its
# committed seeds for its share of a bounded time, then prints each target's executions and coverage. Any
# crash, leak, time-out or sanitizer report makes the script fail; the input that caused it is kept in the
# build folder.
# FUZZ_BUILD_DIR (default build-fuzz) and FUZZ_SECONDS (default 60, shared by all targets) choose the
# folder and the run time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

# Each target, fields separated by "|": its name; its seed folders (":" between them) and its dictionary
# ("-" for none), relative to the repository; the options of its own.
targets=(
  "wavora_fuzz_load|tests/fuzz/corpus|tests/fuzz/riff.dict|"
  # Panel files up to 64 kB; the loader's one line per refused file is not shown (sanitizer reports are).
  "bench_fuzz_panel|panels:tests/ui/panels|-|-max_len=65536 -close_fd_mask=2"
  # Settings files up to 16 kB, each read, then saved as values and read back.
  "bench_fuzz_settings|tests/fuzz/settings_corpus|-|-max_len=16384"
)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENCH_FUZZ=ON -DBENCH_SANITIZE=ON -DBENCH_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
names=()
for entry in "${targets[@]}"; do
  names+=("${entry%%|*}")
done
cmake --build "$build" --target "${names[@]}" -j"$(nproc)"

# New inputs go to a scratch corpus per target, so the committed seeds stay as they are.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

export WAVORA_DEVICE=loopback QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1
summary=()
for entry in "${targets[@]}"; do
  IFS='|' read -r name seeds dict extra <<<"$entry"
  log=$build/$name.log
  # shellcheck disable=SC2206
  options=(-max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/$name-" $extra)
  [[ $dict == - ]] || options+=(-dict="$root/$dict")
  folders=("$scratch/$name")
  IFS=':' read -r -a seedFolders <<<"$seeds"
  for folder in "${seedFolders[@]}"; do
    folders+=("$root/$folder")
  done
  mkdir -p "$scratch/$name"
  echo "fuzz: $name for $share s"
  if ! "$build/tests/fuzz/$name" "${options[@]}" "${folders[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name failed; its log is $log, the input that failed is in $artifacts" >&2
    exit 1
  fi
  # The last status line holds the coverage reached; the final statistics the executions.
  status=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse)' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
  features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
  corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$status")
  runs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' "$log")
  summary+=("fuzz: $name: ${runs:-?} executions in $share s, cov: ${cov:-?} edges, ft: ${features:-?} features, corpus ${corp:-?} inputs")
done
printf '%s\n' "${summary[@]}"
echo "fuzz: no crash, leak or sanitizer report in ${seconds} s"
