#!/bin/bash
# SPDX-License-Identifier: MIT
# Processor time of the running saver against xscreensaver's "interference"
# hack, on one private X server: each contender runs in turn for a warm-up
# and then a measured stretch, the turns alternate for a number of rounds,
# and the medians and their ratios are printed. Counts user + system
# seconds per second of wall time of the contender's process (all its
# threads), of the X server, and both together (a user pays both); the
# frames that reached the screen per second, as the server saw them
# (lumivane-frames from the saver's build folder); the processor time per
# frame; and the contender's context switches per second. A contender that
# cannot keep its rate shows it in its frames per second: compare the cost
# per frame then.
#
#   tools/saver-compare.sh path/to/Lumivane.scr [rounds=3] [seconds=20] [screens=1920x1080] [contenders...]
#
# screens is one size, or several joined by "+" (1920x1080+1920x1080) for a
# Xephyr with that many screens side by side. Contenders: mode2 (the saver
# as it starts, /s), mode1 and mode0 (the saver after the key 1 or 0),
# interference (/usr/libexec/xscreensaver/interference --root at its
# defaults), floor (lumivane-floor from the saver's build folder: the
# saver's frames without computing a pixel, the least a frame can cost).
# Default: mode2 mode0 interference. A saver contender may name
# another build to run instead, as mode2@path/to/Lumivane.scr, so that two
# builds take turns in one run; floor@path/to/Lumivane.scr runs the
# lumivane-floor of that build.
#
# With NO_SHM=1 the X server has no MIT-SHM extension, as a remote display:
# every frame goes through its socket.
set -euo pipefail

exe=$(readlink -f "$1")
rounds=${2:-3}
seconds=${3:-20}
screens=${4:-1920x1080}
shift $(( $# >= 4 ? 4 : $# ))
contenders=("$@")
[ "${#contenders[@]}" -gt 0 ] || contenders=(mode2 mode0 interference)
warmup=3
hack=/usr/libexec/xscreensaver/interference
ticks=$(getconf CLK_TCK)

IFS=+ read -r -a sizes <<<"$screens"
. "$(dirname "$0")/private-screen.sh"
if [ "${#sizes[@]}" -eq 1 ]; then
    private_screen "$exe" "${sizes[0]}"
    server_pid=$xvfb_pid
else
    # Several screens: a Xephyr with them side by side, inside an Xvfb big
    # enough to hold it.
    total_width=0
    for size in "${sizes[@]}"; do total_width=$((total_width + ${size%x*})); done
    private_screen "$exe" "${total_width}x${sizes[0]#*x}"
    xephyr_args=()
    for size in "${sizes[@]}"; do xephyr_args+=(-screen "$size"); done
    Xephyr "${xephyr_args[@]}" +xinerama -extension RANDR -nolisten tcp -displayfd 4 4>"$work/xephyr" 2>/dev/null &
    server_pid=$!
    for _ in $(seq 50); do [ -s "$work/xephyr" ] && break; sleep 0.1; done
    [ -s "$work/xephyr" ] || { echo "Xephyr did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/xephyr")"
    trap 'kill "$server_pid" 2>/dev/null || true; private_screen_cleanup' EXIT
fi

# utime + stime of a process and all its threads, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || { echo "process $1 is gone" >&2; exit 1; }
}
# Voluntary and involuntary context switches of all its threads.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }

start_contender() {
    local saver="$work/Lumivane.scr"
    case "$1" in
    mode[012]@*)
        # The other build in a folder of its own, also without settings.
        saver="$work/other-$(printf %s "${1#*@}" | cksum | cut -d" " -f1)/Lumivane.scr"
        if [ ! -x "$saver" ]; then
            mkdir -p "$(dirname "$saver")"
            cp "$(readlink -f "${1#*@}")" "$saver"
        fi
        ;;
    esac
    case "$1" in
    mode0*|mode1*|mode2*)
        # A saver that could not start (a busy machine, a display that is
        # not ready yet) gets another go.
        for attempt in 1 2 3; do
            XDG_RUNTIME_DIR=$work "$saver" /s >/dev/null 2>&1 &
            saver_pid=$!
            # Shown is not yet focused: a key sent before can get lost.
            wait_focused "$saver_pid" && break
            echo "the saver did not come up with the focus (attempt $attempt)" >&2
            kill "$saver_pid" 2>/dev/null || true
            wait "$saver_pid" 2>/dev/null || true
        done
        local mode=${1:4:1}
        if [ "$mode" != 2 ] && ! xdotool key "$mode"; then
            echo "could not press $mode for $1" >&2
            exit 1
        fi
        ;;
    floor|floor@*)
        local floor
        floor="$(dirname "$exe")/lumivane-floor"
        [ "$1" = floor ] || floor="$(dirname "$(readlink -f "${1#*@}")")/lumivane-floor"
        [ -x "$floor" ] || { echo "$floor is missing: build the target lumivane-floor" >&2; exit 1; }
        "$floor" >/dev/null 2>&1 &
        saver_pid=$!
        ;;
    interference)
        [ -x "$hack" ] || { echo "$hack is missing (Debian package xscreensaver-data-extra)" >&2; exit 1; }
        "$hack" --root >/dev/null 2>&1 &
        saver_pid=$!
        ;;
    *)
        echo "unknown contender $1" >&2
        exit 2
        ;;
    esac
}

frames_tool="$(dirname "$exe")/lumivane-frames"
[ -x "$frames_tool" ] || { echo "$frames_tool is missing: build the target lumivane-frames" >&2; exit 1; }
percent() { awk -v v="$1" 'BEGIN { printf "%6.2f", v * 100 }'; }
# Milliseconds of processor time per frame shown, or "-" without frames.
per_frame() { awk -v v="$1" -v f="$2" 'BEGIN { if (f > 0) printf "%6.2f", v * 1000 / f; else printf "%6s", "-" }'; }

declare -A cpu server total fps rate
for round in $(seq "$rounds"); do
    for contender in "${contenders[@]}"; do
        start_contender "$contender"
        sleep "$warmup"
        kill -0 "$saver_pid" 2>/dev/null || { echo "$contender ended early" >&2; exit 1; }
        "$frames_tool" "$seconds" >"$work/frames" &
        frames_pid=$!
        t0=$(cpu_ticks "$saver_pid"); x0=$(cpu_ticks "$server_pid"); s0=$(switches "$saver_pid")
        n0=$(date +%s%N)
        wait "$frames_pid" || { echo "counting the frames of $contender failed" >&2; exit 1; }
        t1=$(cpu_ticks "$saver_pid"); x1=$(cpu_ticks "$server_pid"); s1=$(switches "$saver_pid")
        n1=$(date +%s%N)
        kill "$saver_pid"
        wait "$saver_pid" 2>/dev/null || true
        saver_pid=
        read -r c x f r < <(awk -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v s=$((s1 - s0)) -v hz="$ticks" \
            -v ns=$((n1 - n0)) -v n="$(cat "$work/frames")" -v secs="$seconds" \
            'BEGIN { w = ns / 1e9; printf "%.5f %.5f %.3f %.0f\n", t / hz / w, x / hz / w, n / secs, s / w }')
        all=$(awk -v c="$c" -v x="$x" 'BEGIN { printf "%.5f", c + x }')
        printf 'round %d  %-13s %5.1f fps  program %s %%  X server %s %%  total %s %% of a core  %s ms/frame  %5d switches/s\n' \
            "$round" "$contender" "$f" "$(percent "$c")" "$(percent "$x")" "$(percent "$all")" \
            "$(per_frame "$all" "$f")" "$r"
        cpu[$contender]+="$c "
        server[$contender]+="$x "
        total[$contender]+="$all "
        fps[$contender]+="$f "
        rate[$contender]+="$r "
    done
done

# The middle value, or the mean of the two middle ones for an even count.
median() {
    tr ' ' '\n' | grep -v '^$' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medians of $rounds rounds, ${seconds} s each, screens $screens${NO_SHM:+, no MIT-SHM}:"
first=${contenders[0]}
first_program=$(median <<<"${cpu[$first]}")
first_total=$(median <<<"${total[$first]}")
for contender in "${contenders[@]}"; do
    c=$(median <<<"${cpu[$contender]}")
    x=$(median <<<"${server[$contender]}")
    all=$(median <<<"${total[$contender]}")
    f=$(median <<<"${fps[$contender]}")
    printf '  %-13s %5.1f fps  program %s %%  X server %s %%  total %s %% of a core  %s ms/frame  %5.0f switches/s  %s\n' \
        "$contender" "$f" "$(percent "$c")" "$(percent "$x")" "$(percent "$all")" "$(per_frame "$all" "$f")" \
        "$(median <<<"${rate[$contender]}")" \
        "$(awk -v a="$c" -v b="$first_program" -v t="$all" -v u="$first_total" -v f="$first" \
            'BEGIN { if (b > 0 && u > 0) printf "program %.2fx, total %.2fx %s", a / b, t / u, f }')"
done
if [[ " ${contenders[*]} " == *" interference "* && "$first" != interference ]]; then
    awk -v a="$first_program" -v b="$(median <<<"${cpu[interference]}")" \
        -v t="$first_total" -v u="$(median <<<"${total[interference]}")" -v f="$first" \
        'BEGIN { if (b > 0 && u > 0) printf "%s / interference: program %.2f, total %.2f\n", f, a / b, t / u }'
fi
