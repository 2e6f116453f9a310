#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds Lumivane into build/ and runs the saver:
# full screen (/s) unless other arguments are given, e.g. scripts/run.sh /c
# Run through sudo, it installs the packages as root but builds and runs as
# the user who called sudo, so build/ stays theirs.
set -eu
cd "$(dirname "$0")/.."

# Said before the packages and the build, which would be for nothing.
case "${QT_QPA_PLATFORM:-}" in
  wayland*) display=${WAYLAND_DISPLAY:-} what=WAYLAND_DISPLAY ;;
  *) display=${DISPLAY:-} what=DISPLAY ;;
esac
if [ -z "$display" ]; then
  echo "run.sh: no display ($what is not set): run it in a graphical session" >&2
  exit 1
fi

user=
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  user=$SUDO_USER
fi
# runuser keeps DISPLAY and XAUTHORITY and sets HOME to the user's.
as_user() {
  if [ -n "$user" ]; then
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

scripts/deps.sh
if [ -n "$user" ] && [ -d build ] && [ -n "$(find build ! -user "$user" -print -quit)" ]; then
  echo "run.sh: build/ was left by root; handing it back to $user"
  chown -R "$user": build
fi
as_user cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_BUILD_TESTS=OFF
as_user cmake --build build
if [ "$#" -eq 0 ]; then
  set -- /s
fi
if [ -n "$user" ]; then
  exec runuser -u "$user" -- build/Lumivane.scr "$@"
fi
exec build/Lumivane.scr "$@"
