#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what building, running and testing Lumivane needs on Debian 12.
# Run as root. Safe to run again.
set -eu
export DEBIAN_FRONTEND=noninteractive
packages="build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5x11extras5-dev libxcb1-dev
  xvfb xdotool xserver-xephyr x11-utils fonts-dejavu-core"
if [ "${1:-}" = "--test" ]; then
  packages="$packages
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix icoutils wine64 xz-utils file xscreensaver xscreensaver-data-extra"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
fi
