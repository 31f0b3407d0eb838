#!/usr/bin/env bash
# Builds shown_cpu (the process's CPU with the main panel, the oscilloscope and the analyser shown on the
# loopback cable, hearing a frame counter) from this tree's source against an earlier revision of the
# program and against this tree, then runs both at once, ROUNDS times (default 5), headless or under Xvfb:
# both share the machine's load at every moment, so the ratio of their CPU holds on a busy machine where
# either figure alone moves by a fifth from run to run. Prints each round's figures and the median ratio.
# Default revision 7c59be4: the program before its acquisition was made gapless and its drawing lighter
# (each acquisition tick waited inside wiRecord for its block).
#   run_cpu_side_by_side.sh [revision] [rounds] [seconds] [offscreen|xvfb]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
revision=${1:-7c59be4}
rounds=${2:-5}
seconds=${3:-30}
platform=${4:-offscreen}
build=${BUILD_DIR:-$root/build}
source "$root/benchmarks/earlier_build.sh"
build_both "$revision" shown_cpu benchmarks/acquisition benchmarks/support/frame_counter.h \
    benchmarks/support/instrument_panels.h benchmarks/support/timing.h benchmarks/acquisition/shown_cpu.cpp

shown_cpu() { awk '/^CPU of the process/ { print $NF }' "$1"; }

# Each program keeps its settings in a fresh folder of its own, so both start from the panels' own values.
run() {
    export XDG_CONFIG_HOME
    XDG_CONFIG_HOME=$(mktemp -d -p "$work")
    if [ "$platform" = xvfb ]; then
        xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb WAVORA_DEVICE=loopback "$1" "$seconds" >"$2" 2>&1
    else
        QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$1" "$seconds" >"$2" 2>&1
    fi
}

echo "CPU of the process, % of one core, both instruments shown for $seconds s ($platform), $revision beside this tree"
ratios=()
for round in $(seq 1 "$rounds"); do
    run "$earlier" "$work/earlier.txt" &
    run "$now" "$work/now.txt" &
    wait
    before=$(shown_cpu "$work/earlier.txt")
    after=$(shown_cpu "$work/now.txt")
    ratio=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f", a / b }')
    ratios+=("$ratio")
    printf 'round %d: %s %6.2f   this tree %6.2f   ratio %s\n' "$round" "$revision" "$before" "$after" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "median ratio %s (range %s - %s)\n", r[int((NR + 1) / 2)], r[1], r[NR] }'
