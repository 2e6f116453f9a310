# SPDX-License-Identifier: MIT
# Sourced by the saver measurement scripts: a temporary folder holding a
# copy of the saver (so no one else's settings file is read and the saver
# runs with its defaults), and a private Xvfb screen in DISPLAY. Both go
# away when the script exits; so does the saver whose pid is in saver_pid.
#
#   . tools/private-screen.sh; private_screen path/to/Lumivane.scr WxH
# leaves the copy in $work/Lumivane.scr. With NO_SHM set the server has no
# MIT-SHM extension.

work=""
xvfb_pid=""
saver_pid=""
private_screen_cleanup() {
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$work" ] && rm -rf "$work"
}

private_screen() {
    work=$(mktemp -d)
    trap private_screen_cleanup EXIT
    cp "$1" "$work/Lumivane.scr"
    local no_shm=()
    [ -n "${NO_SHM:-}" ] && no_shm=(-extension MIT-SHM)
    Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp "${no_shm[@]}" 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}

# wait_focused <pid>: waits up to 10 s until a shown window of the process
# holds the input focus, so that a key sent next reaches it. False when the
# process ends or its window never takes the focus.
wait_focused() {
    local focus
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 1
        focus=$(xdotool getwindowfocus 2>/dev/null) || focus=""
        if [ -n "$focus" ] && xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -qx "$focus"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
