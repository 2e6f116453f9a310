#!/bin/sh
# SPDX-License-Identifier: MIT
# The xscreensaver launcher's argument handling, with a stand-in saver that
# prints the arguments it was started with; and launchers made for install
# paths that hold shell syntax.
# The saver's options and the text about them, as Lumivane.scr --help gives
# them, are the launcher's too.
# Usage: launcher-test.sh <launcher built against the stand-in> <cmake> <source folder> <Lumivane.scr>
set -u
launcher=$1
cmake=$2
source=$3
saver=$4
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# Where a command that should never run would leave its file.
mkdir "$work/run" && cd "$work/run" || exit 1

# expected-status expected-output env-window args...; status "0+" is 0 with
# a line on stderr, a plain 0 has none, and 2 must say why.
check() {
  expected_status=$1 expected=$2 window=$3
  shift 3
  if [ -n "$window" ]; then
    output=$(XSCREENSAVER_WINDOW=$window "$launcher" "$@" 2>"$work/stderr")
  else
    output=$(env -u XSCREENSAVER_WINDOW "$launcher" "$@" 2>"$work/stderr")
  fi
  status=$?
  errors=$(cat "$work/stderr")
  case "$expected_status" in
    0) wants_errors=no ;;
    0+) wants_errors=yes expected_status=0 ;;
    *) wants_errors=yes ;;
  esac
  has_errors=no
  [ -n "$errors" ] && has_errors=yes
  if [ "$status" != "$expected_status" ] || [ "$output" != "$expected" ] || [ "$has_errors" != "$wants_errors" ]; then
    echo "FAIL: window='$window' args='$*': status $status, output '$output', stderr '$errors'"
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
# Decimal even with leading zeros (never octal), hexadecimal only with 0x.
check 0 "/p 12" "" --window-id 012
check 0 "/p 8" 08
check 0 "/p 31" "" --window-id 0x001f
for bad in 00 0x0 0o17 0b101 1e3 0x1f.0 ; do
  check 2 "" "" --window-id "$bad"
done

# The settings page's options go on to the saver, whatever their values:
# the saver judges them. Only a known option's value is taken with it.
check 0 "/p 5 --color1 #ff0000 --color2 red --color3 0000ff --rate 30 --fps" "" \
  --window-id 5 --color1 '#ff0000' --color2 red --color3 0000ff --rate 30 --fps
check 0 "/p 16 --rate 40 --fps" 0x10 --root --rate 40 --fps
check 0 "/p 5 -color1=navy -rate 11 -fps" "" -color1=navy -window-id 5 -rate 11 -fps
check 0 "/p 5 --rate 999 --color3 nocolour" "" --window-id 5 --rate 999 --color3 nocolour
check 0 "/p 5 --rate" "" --window-id 5 --rate
check 0 "/p 5 --rate --fps" "" --window-id 5 --rate --fps
check 0 "/p 7 --color1" "" --color1 --window-id 7
check 0+ "/p 5 --fps" "" --window-id 5 --speed 3 --fps
check 0+ "/p 5" "" --window-id 5 -geometry 1x1 -display :9
check 0 '/p 5 --color1 $(touch pwned) --color2 `touch pwned`' "" \
  --window-id 5 --color1 '$(touch pwned)' --color2 '`touch pwned`'
[ -e "$work/run/pwned" ] && { echo "FAIL: an option's value ran as a command"; failures=$((failures + 1)); }

# Backslashes in arguments reach the messages as they stand, never read as
# escapes that would cut the line short.
for bad in '\c' 'a\nb' '\0101'; do
  errors=$(env -u XSCREENSAVER_WINDOW "$launcher" --window-id "$bad" 2>&1 >/dev/null)
  [ "$errors" = "lumivane: \"$bad\" is not a window id" ] ||
    { printf "FAIL: message for '%s': '%s'\n" "$bad" "$errors"; failures=$((failures + 1)); }
done
errors=$(env -u XSCREENSAVER_WINDOW "$launcher" --window-id 5 '--x\c' 2>&1 >/dev/null)
[ "$errors" = 'lumivane: unknown option "--x\c" ignored (see lumivane --help)' ] ||
  { printf "FAIL: message for '%s': '%s'\n" '--x\c' "$errors"; failures=$((failures + 1)); }

# --help lists the options and starts nothing, with or without a window.
for help in --help -h -help; do
  output=$(env -u XSCREENSAVER_WINDOW "$launcher" --window-id 5 "$help" 2>&1)
  status=$?
  for word in --window-id --root --color1 --color2 --color3 --rate --fps; do
    case "$output" in
      *"$word"*) ;;
      *) echo "FAIL: $help: status $status, no $word in '$output'"; failures=$((failures + 1)) ;;
    esac
  done
  case "$status:$output" in
    0:*"/p "*|[!0]*) echo "FAIL: $help: status $status, output '$output'"; failures=$((failures + 1)) ;;
  esac
done

# --version is the saver's answer, wherever it stands.
check 0 "--version" "" --version
check 0 "--version" 0x10 --root --rate 30 --version

# The saver's options, as its --help lists them: the same lines in the
# launcher's --help (blanks aside), and each passed on with its value.
saver_lines=$(env -u DISPLAY "$saver" --help | sed -n '/^Options of/,/^$/p' | grep '^  -' | tr -s ' ')
launcher_help=$(env -u XSCREENSAVER_WINDOW "$launcher" --help | tr -s ' ')
[ -n "$saver_lines" ] || { echo "FAIL: no options in Lumivane.scr --help"; failures=$((failures + 1)); }
echo "$saver_lines" | while IFS= read -r line; do
  case "$launcher_help" in
    *"$line"*) ;;
    *) echo "FAIL: the launcher's --help lacks the saver's '$line'"; exit 1 ;;
  esac
done || failures=$((failures + 1))
for option in $(echo "$saver_lines" | sed 's/^ \(-[-a-z0-9]*\) \([A-Z]\) .*/\1=\2/; s/^ \(-[-a-z0-9]*\) .*/\1/'); do
  case "$option" in
    *=?) name=${option%=?}; check 0 "/p 5 $name x1" "" --window-id 5 "$name" x1 ;;
    *) check 0 "/p 5 $option" "" --window-id 5 "$option" ;;
  esac
done

# Installed under a prefix full of shell syntax: the launcher finds the
# saver, nothing in the path runs as a command, and there is no programs:
# line, which xscreensaver could not run from there.
prefix="$work/Jo Smith \$HOME \`touch pwned\` \$(touch pwned) \"q\" 'a' ; # x"
mkdir -p "$prefix/bin"
cp "$source/tests/print-args.sh" "$prefix/bin/Lumivane.scr"
if ! "$cmake" -DLAUNCHER_IN="$source/xscreensaver/lumivane.in" -DLAUNCHER_OUT="$prefix/lumivane" \
       -DLUMIVANE_SCR="$prefix/bin/Lumivane.scr" -P "$source/cmake/xscreensaver.cmake" ||
   ! "$cmake" -DPROGRAMS_LINE_OUT="$work/line" -DLAUNCHER="$prefix/lumivane" -P "$source/cmake/xscreensaver.cmake" \
       >/dev/null 2>&1; then
  echo "FAIL: cannot make the launcher for '$prefix'"
  failures=$((failures + 1))
else
  output=$(cd "$work/run" && XSCREENSAVER_WINDOW=0x20 "$prefix/lumivane" --root --rate 30 2>&1)
  [ "$output" = "/p 32 --rate 30" ] || { echo "FAIL: launcher under '$prefix': '$output'"; failures=$((failures + 1)); }
  [ ! -s "$work/line" ] || { echo "FAIL: a programs line for '$prefix': '$(cat "$work/line")'"; failures=$((failures + 1)); }
  if [ -n "$(ls -A "$work/run")" ]; then
    echo "FAIL: the install path ran a command: $(ls -A "$work/run")"
    failures=$((failures + 1))
  fi
fi

[ "$failures" = 0 ] && echo "launcher: all cases passed"
exit "$failures"
