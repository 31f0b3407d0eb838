#!/usr/bin/env bash
# Builds the display-tick benchmark (display_ticks.cpp and its timing helpers, copied in) against an earlier
# revision of the program (default 4f6110a, the ticks before they were made cheaper) beside this tree's,
# then runs both at once,
# ROUNDS times (default 5), headless: both share the machine's load at every moment. Prints each round's
# medians of both instruments' display ticks, each as a ratio to the reference workload measured in the
# same run, and the median over the rounds of this tree's tick time over the earlier revision's.
#   run_display_ticks.sh [revision] [rounds] [ticks]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
revision=${1:-4f6110a}
rounds=${2:-5}
ticks=${3:-1500}
build=${BUILD_DIR:-$root/build}
source "$root/benchmarks/earlier_build.sh"
build_both "$revision" display_ticks benchmarks/acquisition benchmarks/support/timing.h \
    benchmarks/acquisition/display_ticks.cpp

# Each program keeps its settings in a fresh folder of its own, so both start from the panels' own values.
run() {
    XDG_CONFIG_HOME=$(mktemp -d -p "$work") QT_QPA_PLATFORM=offscreen WAVORA_DEVICE=loopback "$1" "$ticks" >"$2" 2>/dev/null
}
# A row's median in ms and its ratio to the reference.
figures() { awk -v row="$2" 'index($0, row) == 1 { print $(NF-1), $NF }' "$1"; }

echo "display ticks, median ms (/ reference) over $ticks ticks, headless; $revision beside this tree"
osc=()
ana=()
for round in $(seq 1 "$rounds"); do
    run "$earlier" "$work/earlier.txt" &
    run "$now" "$work/now.txt" &
    wait
    read -r osc_before osc_before_ref < <(figures "$work/earlier.txt" "oscilloscope display tick")
    read -r osc_after osc_after_ref < <(figures "$work/now.txt" "oscilloscope display tick")
    read -r ana_before ana_before_ref < <(figures "$work/earlier.txt" "analyser display tick")
    read -r ana_after ana_after_ref < <(figures "$work/now.txt" "analyser display tick")
    osc+=("$(awk -v a="$osc_after" -v b="$osc_before" 'BEGIN { printf "%.3f", a / b }')")
    ana+=("$(awk -v a="$ana_after" -v b="$ana_before" 'BEGIN { printf "%.3f", a / b }')")
    printf 'round %d: oscilloscope %s %.4f (%s)  this tree %.4f (%s)   analyser %s %.4f (%s)  this tree %.4f (%s)\n' \
        "$round" "$revision" "$osc_before" "$osc_before_ref" "$osc_after" "$osc_after_ref" \
        "$revision" "$ana_before" "$ana_before_ref" "$ana_after" "$ana_after_ref"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ r[NR] = $1 } END { printf "%s (range %s - %s)", r[int((NR + 1) / 2)], r[1], r[NR] }'; }
echo "this tree / $revision, median ratio: oscilloscope $(median "${osc[@]}"), analyser $(median "${ana[@]}")"
