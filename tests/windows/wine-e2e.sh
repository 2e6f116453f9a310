#!/bin/sh
# SPDX-License-Identifier: MIT
# One end-to-end case of the Windows build under Wine: the real
# Lumivane.scr, copied into a folder of its own, driven with real key
# presses from xdotool on the X server of $DISPLAY.
#
#   wine-e2e.sh <case> <Lumivane.scr> <hostwindow.exe>
#
# Cases: settings-ok, settings-cancel, saver, saver-deactivated, saver-two,
# saver-killed, saver-syscommand, preview, preview-syscommand,
# preview-invalid, configure-owned, configure-owned-gone,
# configure-minimised, configure-hung, configure-stale, configure-plain,
# settings-unicode, settings-hidden, settings-in-place, settings-locked,
# settings-kept, settings-appdata, settings-shared, settings-quotes.
# filelock.exe is looked for beside <hostwindow.exe>.
# Expects DISPLAY and WINEPREFIX in the environment, and the Wine loader in
# $LUMIVANE_WINE (default /usr/lib/wine/wine64).
set -eu
case_name=$1
saver=$2
host=$3
wine=${LUMIVANE_WINE:-/usr/lib/wine/wine64}
: "${DISPLAY:?wine-e2e.sh needs an X server}"

work=$(mktemp -d)
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ ! -d "$work/fixed" ] || chattr -i "$work/fixed" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$saver" "$work/Lumivane.scr"
exe=$work/Lumivane.scr
# Wine maps Z: to the root of the Linux file system.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
windows_exe=$(windows_path "$exe")

fail() { echo "FAIL: $*" >&2; exit 1; }

# start <arguments...>: the saver in the background; its pid in $pid.
start() {
  "$wine" "$exe" "$@" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
}

# finish: waits up to 2 minutes for the saver to end; its exit status goes
# to $status.
finish() {
  for _ in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the saver did not end"
  status=0
  wait "$pid" || status=$?
  pid=""
}

# shown <name pattern>: the first visible X window of that name, if any.
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# window <name pattern>: waits up to 5 minutes for a visible window of that name
# (Wine gives X windows their Windows titles) that holds the input focus
# once given it. Wine may replace the X window of a window as it shows it
# (full screen, for one), so the window must still be the first of that
# name once it has the focus.
window() {
  id=""
  for _ in $(seq 3000); do
    found=$(shown "$1")
    if [ -n "$found" ] && xdotool windowfocus --sync "$found" 2>/dev/null \
      && [ "$(xdotool getwindowfocus)" = "$found" ] && [ "$(shown "$1")" = "$found" ]; then
      id=$found
      break
    fi
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1 appeared and took the focus"
  echo "$id"
}

# Wine loses keys typed faster than it reads them.
keys() { xdotool key --delay 300 "$@"; }

# end_by_key: a key typed before Qt has seen the window activated goes
# astray, so x is typed again until one has ended the saver; then finish.
end_by_key() {
  for _ in $(seq 10); do
    keys x
    for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null && sleep 0.1; done
    kill -0 "$pid" 2>/dev/null || break
  done
  finish
}

# screenshot <file>: the X server's whole screen as an xwd file.
screenshot() { xwd -root -silent >"$1" || fail "xwd could not read the screen"; }

# xwd_field <file> <offset>: a big-endian 32-bit field of an xwd header.
xwd_field() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

# palette_counts <xwd file>: of the screen's pixels, how many lie off the
# default palette's gradient (black to blue, then blue toward white), how
# many lie on its black-to-blue half and how many on its blue-to-white one,
# and how many colours there are.
palette_counts() {
  [ "$(xwd_field "$1" 28)" = 0 ] && [ "$(xwd_field "$1" 44)" = 32 ] \
    || fail "the screenshot is not 32-bit pixels in LSB first order"
  pixels=$(( $(xwd_field "$1" 0) + $(xwd_field "$1" 76) * 12 ))
  od -An -v -tu1 -w4 -j "$pixels" "$1" | awk '
    { b = $1; g = $2; r = $3
      if (!(r == g && (r == 0 || b == 255))) off++
      else if (r == 0 && b < 255) dark++
      else if (r > 0) light++
      seen[r "," g "," b] = 1 }
    END { for (c in seen) colours++; print off + 0, dark + 0, light + 0, colours + 0 }'
}

# The folder of the copy, and so of its settings file.
folder=$work
settings_file() { tr -d '\r' <"$folder/Lumivane.ini"; }

# red_screen: waits up to 10 minutes for a screen whose every pixel is pure red
# (a first frame under emulation takes long, and so does reading each
# screenshot); fails with the number of pixels that are not.
red_screen() {
  give_up=$(( $(date +%s) + 600 ))
  others=unknown
  while [ "$(date +%s)" -lt "$give_up" ]; do
    screenshot "$work/red.xwd"
    [ "$(xwd_field "$work/red.xwd" 28)" = 0 ] && [ "$(xwd_field "$work/red.xwd" 44)" = 32 ] \
      || fail "the screenshot is not 32-bit pixels in LSB first order"
    pixels=$(( $(xwd_field "$work/red.xwd" 0) + $(xwd_field "$work/red.xwd" 76) * 12 ))
    others=$(od -An -v -tu1 -w4 -j "$pixels" "$work/red.xwd" \
      | awk '!($1 == 0 && $2 == 0 && $3 == 255) { n++ } END { print n + 0 }')
    [ "$others" = 0 ] && return 0
    sleep 0.5
  done
  fail "$others pixels of the screen are not red"
}

# controls_row <window id>: the dialog's pixels along the row of the
# frame-rate label and slider, as hex bytes; they change when the slider
# takes the focus or a new value. xwd writes three or four bytes a pixel,
# as the server's formats go.
controls_row() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  screenshot "$work/row.xwd"
  header=$(( $(xwd_field "$work/row.xwd" 0) + $(xwd_field "$work/row.xwd" 76) * 12 ))
  line=$(xwd_field "$work/row.xwd" 48)
  size=$(( $(xwd_field "$work/row.xwd" 44) / 8 ))
  od -An -v -tx1 -w"$size" -j $((header + (Y + HEIGHT - 67) * line + X * size)) -N $((WIDTH * size)) \
    "$work/row.xwd"
}

# click_slider <window id>: once the dialog is painted, clicks its
# frame-rate slider right of the handle, which gives the slider the focus
# (where the keyboard focus starts is up to the window system) and a page
# more, and waits until the dialog shows that. Qt takes the window's events
# in order, so it has then seen the window activated too: keys typed before
# that go astray, keys typed from now on reach the slider.
click_slider() {
  before=""
  for _ in $(seq 600); do
    row=$(controls_row "$1")
    # Text and slider drawn: more than a plain fill.
    [ "$(printf '%s\n' $row | sort -u | wc -l)" -ge 3 ] && { before=$row; break; }
    sleep 0.1
  done
  [ -n "$before" ] || fail "the dialog's controls were never drawn"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  for _ in $(seq 12); do
    # The slider runs along the bottom of the controls box, right of centre.
    xdotool mousemove --window "$1" $((WIDTH * 3 / 4)) $((HEIGHT - 67)) click 1
    for _ in $(seq 50); do
      [ "$(controls_row "$1")" != "$before" ] && return 0
      sleep 0.1
    done
  done
  fail "the slider did not take the click"
}

# change_rate_then <keys...>: opens the settings dialog, clicks its
# frame-rate slider, types the keys and waits for the dialog to end. End
# takes the slider to its maximum; Return presses OK, the default button;
# Escape cancels.
change_rate_then() {
  start
  id=$(window '^Lumivane') || exit 1
  click_slider "$id"
  keys "$@"
  finish
}

case $case_name in
settings-ok)
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  [ -f "$work/Lumivane.ini" ] || fail "OK wrote no Lumivane.ini beside the program"
  expected=$(printf '[General]\nColor1=#000000\nColor2=#0000ff\nColor3=#ffffff\nFps=100')
  [ "$(settings_file)" = "$expected" ] || fail "unexpected settings file: $(settings_file)"
  # Windows' own line ends on every line, the last one included.
  [ "$(tr -cd '\n' <"$work/Lumivane.ini" | wc -c)" = 5 ] \
    && [ "$(tr -cd '\r' <"$work/Lumivane.ini" | wc -c)" = 5 ] \
    && [ "$(grep -c "$(printf '\r')\$" "$work/Lumivane.ini")" = 5 ] \
    || fail "not every line of the settings file ends in CRLF"
  echo "OK wrote $(settings_file | tr '\n' ' ')with CRLF line ends"
  ;;
settings-cancel)
  change_rate_then End Escape
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  [ ! -e "$work/Lumivane.ini" ] || fail "Cancel wrote $(settings_file)"
  echo "Cancel wrote nothing"
  ;;
saver)
  start /s
  id=$(window '^Lumivane') || exit 1
  geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
  screen=$(xdotool getdisplaygeometry | tr ' ' x)
  [ "$geometry" = "$screen" ] || fail "the saver window is $geometry on a $screen screen"
  # The window shows before its first frame, which takes long under
  # emulation: the screen is looked at until it shows the wave field.
  for _ in $(seq 600); do
    screenshot "$work/first.xwd"
    set -- $(palette_counts "$work/first.xwd")
    [ "$2" -gt 100 ] && [ "$3" -gt 100 ] && [ "$4" -gt 100 ] && break
    sleep 0.5
  done
  [ "$1" = 0 ] || fail "$1 pixels of the screen are not colours of the palette"
  [ "$2" -gt 100 ] && [ "$3" -gt 100 ] && [ "$4" -gt 100 ] \
    || fail "the screen is not the wave field: $2 black-to-blue, $3 blue-to-white pixels, $4 colours"
  echo "every pixel a colour of the palette: $2 black-to-blue, $3 blue-to-white pixels, $4 colours"
  changed=""
  for tenths in $(seq 600); do
    screenshot "$work/second.xwd"
    cmp -s "$work/first.xwd" "$work/second.xwd" || { changed=$tenths; break; }
    sleep 0.1
  done
  [ -n "$changed" ] || fail "the picture did not change in a minute"
  echo "the picture changed"
  end_by_key
  [ "$status" = 0 ] || fail "a key ended the saver with status $status"
  echo "full-screen window $geometry; a key ended it with status 0"
  ;;
saver-deactivated)
  # Another program comes to the front: the saver ends (within a minute
  # here, where only a failure takes that long).
  start /s
  window '^Lumivane' >/dev/null || exit 1
  "$wine" notepad >/dev/null 2>&1 &
  notepad=$!
  window 'Notepad' >/dev/null || { kill "$notepad"; exit 1; }
  ended=no
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  kill "$notepad" 2>/dev/null || true
  [ "$ended" = yes ] || fail "the saver ran on behind Notepad"
  finish
  [ "$status" = 0 ] || fail "the saver ended with status $status"
  echo "Notepad in front ended the saver with status 0"
  ;;
saver-two)
  # Two savers: the second in front ends the first, and the flag that a
  # saver runs stays set until the last one ends.
  start /s
  first=$pid
  window '^Lumivane' >/dev/null || exit 1
  [ "$("$wine" "$host" - flag | tr -d '\r')" = 1 ] || fail "the flag is not set while a saver runs"
  start /s
  second=$pid
  pid=$first
  finish
  [ "$status" = 0 ] || fail "the first saver ended with status $status"
  pid=$second
  kill -0 "$pid" 2>/dev/null || fail "the second saver is gone"
  [ "$("$wine" "$host" - flag | tr -d '\r')" = 1 ] || fail "the flag was cleared while the second saver runs"
  window '^Lumivane' >/dev/null || exit 1
  end_by_key
  [ "$status" = 0 ] || fail "a key ended the second saver with status $status"
  [ "$("$wine" "$host" - flag | tr -d '\r')" = 0 ] || fail "the flag stayed set after the last saver"
  echo "the flag stayed set while a saver ran and was cleared by the last"
  ;;
saver-killed)
  # A saver killed while it runs leaves the flag set; the next saver to end
  # clears it all the same.
  flag() { "$wine" "$host" - flag | tr -d '\r'; }
  start /s
  window '^Lumivane' >/dev/null || exit 1
  [ "$(flag)" = 1 ] || fail "the flag is not set while a saver runs"
  "$wine" taskkill /f /im Lumivane.scr >/dev/null 2>&1 || fail "taskkill could not end the saver"
  finish
  [ "$(flag)" = 1 ] || fail "the killed saver's flag is not left set"
  start /s
  window '^Lumivane' >/dev/null || exit 1
  end_by_key
  [ "$status" = 0 ] || fail "a key ended the saver with status $status"
  [ "$(flag)" = 0 ] || fail "the flag stayed set after a killed saver and another run"
  echo "after a killed saver, the next one ended by a key cleared the flag"
  ;;
saver-syscommand)
  # The system commands that would close the saver or start another one
  # over it are refused; a key still ends it.
  start /s
  window '^Lumivane' >/dev/null || exit 1
  "$wine" "$host" - saver-commands || fail "the saver did not stand the system commands"
  kill -0 "$pid" 2>/dev/null || fail "the saver ended"
  window '^Lumivane' >/dev/null || exit 1
  end_by_key
  [ "$status" = 0 ] || fail "a key ended the saver with status $status"
  echo "the system commands left the saver running; a key ended it with status 0"
  ;;
preview | preview-syscommand)
  mode=preview
  [ "$case_name" = preview ] || mode=syscommand
  "$wine" "$host" "$windows_exe" "$mode" 152 112
  ;;
configure-owned | configure-owned-gone | configure-minimised | configure-hung | configure-stale | configure-plain)
  "$wine" "$host" "$windows_exe" configure "${case_name#configure-}"
  [ ! -e "$work/Lumivane.ini" ] || fail "closing the dialog wrote $(settings_file)"
  ;;
preview-invalid)
  "$wine" "$host" "$windows_exe" stale
  for handle in abc 0 -1 99999999999; do
    start /p "$handle"
    finish
    [ "$status" = 2 ] || fail "/p $handle ended with status $status"
    grep -q . "$work/stderr" || fail "/p $handle said nothing on stderr"
    echo "/p $handle: status 2, $(cat "$work/stderr")"
  done
  ;;
settings-hidden)
  # A hidden settings file stays hidden once OK has replaced it.
  printf '[General]\r\nColor1=#ff0000\r\n' >"$work/Lumivane.ini"
  ini="$windows_exe"
  ini="${ini%Lumivane.scr}Lumivane.ini"
  attributes() { "$wine" cmd /c attrib "$ini" 2>/dev/null | tr -d '\r' | cut -c1-12; }
  "$wine" cmd /c attrib +h "$ini" >/dev/null 2>&1
  case $(attributes) in *H*) ;; *) fail "the settings file could not be hidden: $(attributes)" ;; esac
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  settings_file | grep -q -x 'Fps=100' || fail "OK did not save: $(settings_file)"
  case $(attributes) in *H*) ;; *) fail "OK left the settings file no longer hidden: $(attributes)" ;; esac
  [ -z "$(ls -A "$work" | grep -F 'Lumivane.ini.')" ] || fail "a save's file was left: $(ls -A "$work")"
  echo "OK kept the settings file hidden: $(attributes)"
  ;;
settings-in-place)
  # No file can be made in the folder (immutable here, as a folder whose
  # rights let the user write its files but make none): the writable
  # settings file is rewritten where it stands.
  folder="$work/fixed"
  mkdir "$folder"
  mv "$exe" "$folder/Lumivane.scr"
  exe=$folder/Lumivane.scr
  printf '[General]\r\nColor1=#ff0000\r\n' >"$folder/Lumivane.ini"
  if ! chattr +i "$folder" 2>/dev/null; then
    echo "SKIP: the file system of $work keeps no immutable folders (chattr +i)"
    exit 0
  fi
  touch "$folder/probe" 2>/dev/null && fail "the immutable folder still takes new files"
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  settings_file | grep -q -x 'Fps=100' && settings_file | grep -q -x 'Color1=#ff0000' \
    || fail "unexpected settings file: $(settings_file)"
  [ "$(ls -A "$folder")" = "$(printf 'Lumivane.ini\nLumivane.scr')" ] || fail "more files: $(ls -A "$folder")"
  echo "OK rewrote the settings file in place: $(settings_file | tr '\n' ' ')"
  ;;
settings-appdata)
  # A copy in a folder this user may not write (immutable here, as the
  # system folder or Program Files): OK saves the user's own file in
  # %APPDATA%\Lumivane, and nothing beside the program.
  folder="$work/fixed"
  mkdir "$folder"
  mv "$exe" "$folder/Lumivane.scr"
  exe=$folder/Lumivane.scr
  appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n 1)
  [ -n "$appdata" ] || fail "the prefix has no user's application data"
  user_file="$appdata/Lumivane/Lumivane.ini"
  rm -rf "$appdata/Lumivane"
  if ! chattr +i "$folder" 2>/dev/null; then
    echo "SKIP: the file system of $work keeps no immutable folders (chattr +i)"
    exit 0
  fi
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  saved=$(tr -d '\r' <"$user_file" 2>/dev/null) || fail "OK wrote no $user_file"
  rm -rf "$appdata/Lumivane"
  printf '%s\n' "$saved" | grep -q -x 'Fps=100' || fail "unexpected settings file: $saved"
  [ "$(ls -A "$folder")" = Lumivane.scr ] || fail "files beside the program: $(ls -A "$folder")"
  echo "OK wrote the user's file in %APPDATA%\\Lumivane: $(printf '%s' "$saved" | tr '\n' ' ')"
  ;;
settings-unicode)
  # A folder whose name no ANSI code page holds, and settings files as
  # editors save them: every one reads red, and OK writes plain UTF-8.
  folder="$work/Дмитрий 日本語 🌊"
  mkdir "$folder"
  mv "$exe" "$folder/Lumivane.scr"
  exe=$folder/Lumivane.scr
  crlf() { sed 's/$/\r/'; }
  red='[General]\nColor1=#ff0000\nColor2=#ff0000\nColor3=#ff0000\n'
  for encoding in utf-16le utf-8-bom lower-case; do
    case $encoding in
    utf-16le) { printf '\377\376'; printf "$red" | crlf | iconv -f UTF-8 -t UTF-16LE; } >"$folder/Lumivane.ini" ;;
    utf-8-bom) { printf '\357\273\277'; printf "$red" | crlf; } >"$folder/Lumivane.ini" ;;
    lower-case) printf "$red" | tr 'A-Z' 'a-z' | crlf >"$folder/Lumivane.ini" ;;
    esac
    start /s
    window '^Lumivane' >/dev/null || exit 1
    red_screen
    end_by_key
    [ "$status" = 0 ] || fail "a key ended the saver with status $status"
    echo "$encoding: every pixel red"
  done
  # OK over the UTF-16 file: its lines in plain UTF-8.
  { printf '\377\376'; printf "$red" | crlf | iconv -f UTF-8 -t UTF-16LE; } >"$folder/Lumivane.ini"
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  expected=$(printf '[General]\nColor1=#ff0000\nColor2=#ff0000\nColor3=#ff0000\nFps=100')
  [ "$(settings_file)" = "$expected" ] || fail "unexpected settings file: $(settings_file)"
  [ "$(head -c 1 "$folder/Lumivane.ini")" = "[" ] || fail "the saved file does not start with [General]"
  [ "$(tr -cd '\r' <"$folder/Lumivane.ini" | wc -c)" = 5 ] \
    && [ "$(grep -c "$(printf '\r')\$" "$folder/Lumivane.ini")" = 5 ] \
    || fail "not every line of the saved file ends in CRLF"
  echo "OK wrote plain UTF-8 with CRLF line ends: $(settings_file | tr '\n' ' ')"
  ;;
settings-locked)
  # Another program holds the red settings file with no sharing while the
  # dialog opens, longer than the dialog tries it again: the dialog says
  # so as it opens, in a message over it. Its OK closes the message, then
  # Escape the dialog, with status 0, and the file stays red.
  printf '[General]\r\nColor1=#ff0000\r\nColor2=#ff0000\r\nColor3=#ff0000\r\n' >"$work/Lumivane.ini"
  cp "$work/Lumivane.ini" "$work/red.ini"
  "$wine" "$(dirname "$host")/filelock.exe" "$(windows_path "$work/Lumivane.ini")" \
    "$(windows_path "$work/release")" >"$work/lock.out" 2>&1 &
  lock=$!
  for _ in $(seq 1200); do grep -q locked "$work/lock.out" && break; sleep 0.1; done
  grep -q locked "$work/lock.out" || { kill "$lock"; fail "the file was not locked: $(cat "$work/lock.out")"; }
  start
  window '^Lumivane' >/dev/null || { : >"$work/release"; exit 1; }
  : >"$work/release"
  wait "$lock" || fail "the lock ended badly"
  # The dialog and its message.
  for _ in $(seq 600); do
    [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -ge 2 ] \
    || fail "the dialog opened without saying the file was not read"
  cmp -s "$work/Lumivane.ini" "$work/red.ini" || fail "the file changed at the start: $(settings_file)"
  # The message's OK button, at its bottom right: keys typed before Qt has
  # seen a window activated go astray, and the message opened with the
  # dialog. Then the dialog, once it has seen a click, ends on Escape.
  box=$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null \
    | while read -r shown_id; do xdotool getwindowname "$shown_id" | grep -q Settings || echo "$shown_id"; done | tail -n 1)
  [ -n "$box" ] || fail "no message window found"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  # Emulated, the program may take a click before it takes input: the
  # button is clicked again every two seconds until the message closes.
  for round in $(seq 600); do
    [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -lt 2 ] && break
    if [ $((round % 20)) = 1 ]; then
      xdotool mousemove --window "$box" $((WIDTH - 50)) $((HEIGHT - 22)) click 1 2>/dev/null || true
    fi
    sleep 0.1
  done
  [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" = 1 ] || fail "the message did not close"
  id=$(window '^Lumivane') || exit 1
  click_slider "$id"
  for _ in $(seq 10); do
    keys Escape
    for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null && sleep 0.1; done
    kill -0 "$pid" 2>/dev/null || break
  done
  finish
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  cmp -s "$work/Lumivane.ini" "$work/red.ini" || fail "the file changed: $(settings_file)"
  echo "locked while the dialog opened: said at once, the file still holds red, Escape ended with status 0"
  ;;
settings-shared)
  # Another program holds the file open for reading and writing by others
  # but not for replacing it, as sync tools and viewers do: the dialog
  # reads it; OK tries again for a while, then says so in a message and
  # leaves the file. Once the program lets go, OK saves and ends.
  printf '[General]\r\nColor1=#ff0000\r\nColor2=#ff0000\r\nColor3=#ff0000\r\n' >"$work/Lumivane.ini"
  cp "$work/Lumivane.ini" "$work/red.ini"
  "$wine" "$(dirname "$host")/filelock.exe" "$(windows_path "$work/Lumivane.ini")" \
    "$(windows_path "$work/release")" shared >"$work/lock.out" 2>&1 &
  lock=$!
  for _ in $(seq 1200); do grep -q locked "$work/lock.out" && break; sleep 0.1; done
  grep -q locked "$work/lock.out" || { kill "$lock"; fail "the file was not held: $(cat "$work/lock.out")"; }
  start
  id=$(window '^Lumivane') || { : >"$work/release"; exit 1; }
  click_slider "$id"
  keys End
  windows=$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)
  keys Return
  for _ in $(seq 600); do
    [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -gt "$windows" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  : >"$work/release"
  wait "$lock" || fail "the hold ended badly"
  kill -0 "$pid" 2>/dev/null || fail "OK ended the dialog while the file was held; it holds: $(settings_file)"
  [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -gt "$windows" ] \
    || fail "OK showed no message"
  cmp -s "$work/Lumivane.ini" "$work/red.ini" || fail "OK changed the held file: $(settings_file)"
  # Escape closes the message; OK again saves.
  keys Escape
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Lumivane' 2>/dev/null | wc -l)" -le "$windows" ] && break
    sleep 0.1
  done
  keys Return
  finish
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  settings_file | grep -q -x 'Fps=100' || fail "OK did not save once the file was free: $(settings_file)"
  echo "held without delete sharing: OK waited, said so and kept the file; once free, OK saved"
  ;;
settings-quotes)
  # A quote and a trailing backslash on lines that are not ours, as Notepad
  # users write them: the red colours are read, and OK (which changes the
  # rate only) leaves exactly one Color1 line, red.
  printf '# settings for the 24" monitor\r\n[General]\r\nNote=C:\\Users\\me\\\r\nColor1=#ff0000\r\nColor2=#ff0000\r\nColor3=#ff0000\r\nSize=for the 24" monitor\r\n' \
    >"$work/Lumivane.ini"
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  [ "$(grep -c '^Color1=' "$work/Lumivane.ini")" = 1 ] || fail "not one Color1 line: $(settings_file)"
  grep -q "^Color1=#ff0000$(printf '\r')\$" "$work/Lumivane.ini" || fail "Color1 is not red: $(settings_file)"
  grep -q '^Note=C:\\Users\\me\\' "$work/Lumivane.ini" || fail "the note changed: $(settings_file)"
  echo "quotes and a trailing backslash around red: OK exited 0, one Color1 line, red"
  ;;
settings-kept)
  # OK sets the keys the user changed (the rate) and those missing, and
  # keeps what the user wrote, their own Color1 included.
  printf '# mine\r\n[General]\r\nColor1=ff0000\r\nNote=keep me\r\n[Extra]\r\nColor2=x\r\n' >"$work/Lumivane.ini"
  change_rate_then End Return
  [ "$status" = 0 ] || fail "the dialog ended with status $status"
  expected=$(printf '# mine\n[General]\nColor1=ff0000\nNote=keep me\nColor2=#0000ff\nColor3=#ffffff\nFps=100\n[Extra]\nColor2=x')
  [ "$(settings_file)" = "$expected" ] || fail "unexpected settings file: $(settings_file)"
  [ "$(tr -cd '\r' <"$work/Lumivane.ini" | wc -c)" = 9 ] || fail "not every line of the saved file ends in CRLF"
  echo "OK kept the comment, the unknown key and the other section: $(settings_file | tr '\n' ' ')"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
