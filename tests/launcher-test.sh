#!/bin/sh
# SPDX-License-Identifier: MIT
# The xscreensaver launcher's argument handling, with a stand-in saver that
# prints the arguments it was started with.
# Usage: launcher-test.sh <launcher built against the stand-in>
set -u
launcher=$1
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

check() { # expected-status expected-output env-window args...
  expected_status=$1 expected=$2 window=$3
  shift 3
  if [ -n "$window" ]; then
    output=$(XSCREENSAVER_WINDOW=$window "$launcher" "$@" 2>"$work/stderr")
  else
    output=$(env -u XSCREENSAVER_WINDOW "$launcher" "$@" 2>"$work/stderr")
  fi
  status=$?
  errors=$(cat "$work/stderr")
  if [ "$status" != "$expected_status" ] || [ "$output" != "$expected" ]; then
    echo "FAIL: window='$window' args='$*': status $status, output '$output', stderr '$errors'"
    failures=$((failures + 1))
  elif [ "$expected_status" = 2 ] && [ -z "$errors" ]; then
    echo "FAIL: window='$window' args='$*': exit 2 without a message"
    failures=$((failures + 1))
  fi
}

check 0 "/p 27262979" 0x1a00003
check 0 "/p 27262979" 0X1A00003
check 0 "/p 4194311" 4194311
check 0 "/p 12345" "" --window-id 12345
check 0 "/p 31" "" -window-id 0x1f
check 0 "/p 77" "" --window-id=77
check 0 "/p 12345" 0x1a00003 -root --window-id 12345   # the option wins
check 0 "/p 2147483647" 0x7fffffff
check 2 "" ""
check 2 "" "" --window-id
check 0 "/p 27262979" 0x1a00003 --root                # xscreensaver's window is the root
check 0 "/p 27262979" 0x1a00003 -root
# Run by hand with --root: the root window, as xwininfo names it.
stubs=$(mktemp -d)
printf '#!/bin/sh\n[ "$1" = -root ] && printf "\\nxwininfo: Window id: 0x5a1 (the root window) (has no name)\\n"\n' >"$stubs/xwininfo"
chmod +x "$stubs/xwininfo"
PATH="$stubs:$PATH" check 0 "/p 1441" "" --root
printf '#!/bin/sh\necho "xwininfo: error: unable to open display" >&2\nexit 1\n' >"$stubs/xwininfo"
PATH="$stubs:$PATH" check 2 "" "" --root
rm -rf "$stubs"
for bad in zz 0x 0xg1 -5 0 12abc 99999999999 0xFFFFFFFFFF 2147483648 "1 2" "" ; do
  check 2 "" "" --window-id "$bad"
done
[ "$failures" = 0 ] && echo "launcher: all cases passed"
exit "$failures"
