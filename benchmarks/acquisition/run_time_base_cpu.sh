#!/usr/bin/env bash
# Runs time_base_cpu (the process's CPU and memory with the oscilloscope shown on the loopback cable) at the
# default time base (each channel's zoom, one block per screen), at 100 ms/div, at 1 s/div and at 1 s/div
# rolling, all four at once, ROUNDS times (default 3), headless: they share the machine's load at every
# moment, so each slower time base's ratio to the default holds where one figure alone moves from run to
# run. Prints each round's figures and the median ratios. With "with-analyser" it runs instead two processes
# with the analyser shown beside the oscilloscope: both instruments at their settings at start, and the
# oscilloscope at 1 s/div with the analyser at 65536 points and its spectrograms on.
#   run_time_base_cpu.sh [rounds] [seconds] [with-analyser]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
seconds=${2:-20}
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target time_base_cpu >/dev/null
program=$build/benchmarks/acquisition/time_base_cpu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, time base item, roll, analyser FFT length item (-1: not shown), spectrograms
cases=("default 0 0 -1 0" "100ms-per-div 11 0 -1 0" "1s-per-div 14 0 -1 0" "1s-per-div-roll 14 1 -1 0")
shown="oscilloscope"
if [ "${3:-}" = with-analyser ]; then
    cases=("default 0 0 0 0" "1s-per-div-65536-spectrograms 14 0 5 1")
    shown="oscilloscope and analyser"
fi
figure() { awk -v what="$2" 'index($0, what) == 1 { print $NF }' "$1"; }

run() {
    XDG_CONFIG_HOME=$(mktemp -d -p "$work") QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback \
        "$program" "$seconds" "$2" "$3" "$4" "$5" >"$work/$1.txt" 2>&1
}

echo "CPU of the process (% of one core) and resident memory (MB), $shown shown for $seconds s, all at once"
declare -A ratios
for round in $(seq 1 "$rounds"); do
    for c in "${cases[@]}"; do
        run $c &
    done
    wait
    base=$(figure "$work/default.txt" "CPU of the process")
    line="round $round:"
    for c in "${cases[@]}"; do
        read -r name _ <<<"$c"
        cpu=$(figure "$work/$name.txt" "CPU of the process")
        memory=$(figure "$work/$name.txt" "resident memory")
        ratio=$(awk -v a="$cpu" -v b="$base" 'BEGIN { printf "%.2f", a / b }')
        ratios[$name]+="$ratio "
        line+=$(printf '  %s %s %% %s MB (x%s)' "$name" "$cpu" "$memory" "$ratio")
    done
    echo "$line"
done
for c in "${cases[@]}"; do
    read -r name _ <<<"$c"
    printf '%s\n' ${ratios[$name]} | sort -n | awk -v n="$name" '{ r[NR] = $1 } END { printf "median ratio to the default, %s: %s\n", n, r[int((NR + 1) / 2)] }'
done
