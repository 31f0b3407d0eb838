#!/usr/bin/env bash
# Builds resolution_cpu and runs it at 8 and at 16 bits at once, ROUNDS times (default 5), headless: both
# processes share the machine's load at every moment, so the ratio of their CPU holds on a busy machine where
# either figure alone moves from run to run. Each has its own loopback cable and a fresh settings folder of
# its own. Prints each round's figures and the median ratio of 16 bits to 8.
#   run_resolution_cpu.sh [rounds] [seconds]
set -euo pipefail
source "$(dirname "$0")/../support/build_target.sh"
rounds=${1:-5}
seconds=${2:-30}
build_target resolution_cpu
program=$build/benchmarks/resolution/resolution_cpu

cpu() { awk '/^CPU of the process/ { print $NF }' "$1"; }
run() {
    XDG_CONFIG_HOME=$(mktemp -d -p "$XDG_CONFIG_HOME") QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback \
        "$program" "$1" "$seconds" >"$2" 2>&1
}

echo "CPU of the process, % of one core, oscilloscope, analyser and function generator running for $seconds s"
ratios=()
for round in $(seq 1 "$rounds"); do
    run 8 "$XDG_CONFIG_HOME/8.txt" &
    run 16 "$XDG_CONFIG_HOME/16.txt" &
    wait
    eight=$(cpu "$XDG_CONFIG_HOME/8.txt")
    sixteen=$(cpu "$XDG_CONFIG_HOME/16.txt")
    ratio=$(awk -v a="$sixteen" -v b="$eight" 'BEGIN { printf "%.3f", a / b }')
    ratios+=("$ratio")
    printf 'round %d: 8 bits %6.2f   16 bits %6.2f   ratio %s   (%s; %s)\n' "$round" "$eight" "$sixteen" "$ratio" \
        "$(grep -m1 'blocks acquired' "$XDG_CONFIG_HOME/8.txt")" "$(grep -m1 'blocks acquired' "$XDG_CONFIG_HOME/16.txt")"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "median ratio %s (range %s - %s)\n", r[int((NR + 1) / 2)], r[1], r[NR] }'
