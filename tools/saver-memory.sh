#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the saver full screen at maximum speed (the T key) on a private Xvfb
# screen and prints its resident memory (current and peak) at a few moments,
# to show that memory stays steady over a long run.
#
#   tools/saver-memory.sh path/to/Lumivane.scr [WxH=1920x1080] [seconds...=10 60]
set -euo pipefail

exe=$(readlink -f "$1")
size=${2:-1920x1080}
shift $(( $# >= 2 ? 2 : $# ))
moments=("$@")
[ "${#moments[@]}" -gt 0 ] || moments=(10 60)

. "$(dirname "$0")/private-screen.sh"
private_screen "$exe" "$size"

XDG_RUNTIME_DIR=$work "$work/Lumivane.scr" /s &
saver_pid=$!
wait_focused "$saver_pid" || { echo "the saver's window never took the focus" >&2; exit 1; }
xdotool key t   # as fast as possible
start=$(date +%s.%N)

memory() { awk '/^VmRSS|^VmHWM/ { printf "%s %d MiB  ", $1, $2 / 1024 }' "/proc/$saver_pid/status"; }
for moment in "${moments[@]}"; do
    now=$(date +%s.%N)
    wait_for=$(awk -v s="$start" -v n="$now" -v m="$moment" 'BEGIN { d = s + m - n; print (d > 0 ? d : 0) }')
    sleep "$wait_for"
    kill -0 "$saver_pid" 2>/dev/null || { echo "the saver ended early" >&2; exit 1; }
    echo "after ${moment} s: $(memory)"
done
