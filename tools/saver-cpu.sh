#!/bin/bash
# SPDX-License-Identifier: MIT
# Measures the processor time the saver takes while it runs full screen:
# user + system seconds per second of wall time, over a steady window after
# start-up, on a private Xvfb screen. Prints one line per run and the median.
# The saver is measured as it is seen (running), behind a window that covers
# the whole screen (covered), or with its window unmapped (unmapped).
#
#   tools/saver-cpu.sh path/to/Lumivane.scr [runs=3] [seconds=20] [WxH=1920x1080]
#                      [running|covered|unmapped]
set -euo pipefail

exe=$(readlink -f "$1")
runs=${2:-3}
seconds=${3:-20}
size=${4:-1920x1080}
state=${5:-running}
case $state in
    running|covered|unmapped) ;;
    *) echo "saver-cpu.sh: the state is running, covered or unmapped, not \"$state\"" >&2; exit 2 ;;
esac
settle=2   # start-up and the first resize are not part of the steady state

ticks=$(getconf CLK_TCK)
# A copy of the executable in a folder of its own, so no settings file of
# anyone else's is read: the saver runs with its defaults (25 fps).
. "$(dirname "$0")/private-screen.sh"
private_screen "$exe" "$size"

# utime + stime of a process and all its threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

results=()
for run in $(seq "$runs"); do
    "$work/Lumivane.scr" /s >/dev/null 2>&1 &
    saver_pid=$!
    sleep "$settle"
    cover_pid=
    case $state in
        covered)
            # Mapped last, so on top of the saver; xev's own work is not measured.
            xev -geometry "${size}+0+0" -event expose >/dev/null 2>&1 &
            cover_pid=$!
            sleep 1 ;;
        unmapped)
            for window in $(xdotool search --pid "$saver_pid"); do
                xdotool windowunmap "$window"
            done
            sleep 1 ;;
    esac
    start_ticks=$(cpu_ticks "$saver_pid")
    start_ns=$(date +%s%N)
    sleep "$seconds"
    end_ticks=$(cpu_ticks "$saver_pid")
    end_ns=$(date +%s%N)
    kill "$saver_pid"
    wait "$saver_pid" 2>/dev/null || true
    saver_pid=
    if [ -n "$cover_pid" ]; then
        kill "$cover_pid"
        wait "$cover_pid" 2>/dev/null || true
    fi
    usage=$(awk -v t=$((end_ticks - start_ticks)) -v hz="$ticks" -v ns=$((end_ns - start_ns)) \
        'BEGIN { printf "%.3f", (t / hz) / (ns / 1e9) }')
    echo "run $run: $usage CPU seconds per second"
    results+=("$usage")
done
# Of an even count, the mean of the two middle values.
median=$(printf '%s\n' "${results[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median of $runs: $median CPU seconds per second ($size, $state, ${seconds} s)"
