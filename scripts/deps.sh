#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what building, running and testing Lumivane needs on Debian 12.
# Run as root. Safe to run again.
#
# With --test it also makes the 32-bit Windows program runnable on a 64-bit
# kernel that runs no 32-bit code: the 32-bit Wine loader (wine32:i386) is
# handed to qemu-i386 through binfmt_misc, while Wine's own services stay
# native 64-bit. Debian 12's qemu 7.2 is too slow for that and hangs, so
# qemu-user comes from bookworm-backports, added from the mirror the machine
# already uses.
set -eu
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold the dpkg lock for a while: wait for it.
apt_get() { apt-get -o DPkg::Lock::Timeout=900 "$@"; }

packages="build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5x11extras5-dev libxcb1-dev libxcb-dpms0-dev libxcb-shm0-dev
  xvfb xdotool xserver-xephyr x11-utils fonts-dejavu-core"
test_run=no
if [ "${1:-}" = "--test" ]; then
  test_run=yes
  packages="$packages
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix icoutils wine64 xz-utils file xscreensaver xscreensaver-data-extra x11-apps
  libxml2-utils libxcb-damage0-dev lintian man-db qtbase5-private-dev desktop-file-utils
  wine32:i386
  wixl msitools faketime zip unzip openssl python3"
fi
if [ "$test_run" = yes ]; then
  # The session bus launcher the bus library runs where no bus is named: the
  # limits test checks that the settings dialog never has one started.
  packages="$packages dbus-x11"
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

need_update=no
if [ "$test_run" = yes ]; then
  if ! dpkg --print-foreign-architectures | grep -q -x i386; then
    dpkg --add-architecture i386
    need_update=yes
  fi
fi

# The first apt source that serves Debian's bookworm suite, in one of two
# forms: "URIs: <mirror>" lines of a deb822 .sources stanza (with its
# Signed-By), or one-line "deb <mirror> bookworm ..." entries. Prints the
# deb822 lines of the same mirror for the suite $1.
debian_source_for() {
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v suite="$1" '
      function flush() {
        if (uris != "" && found) { print "Types: deb"; print "URIs: " uris; print "Suites: " suite
          print "Components: main"; if (signed != "") print "Signed-By: " signed; done = 1; exit }
        uris = ""; signed = ""; found = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^URIs:/ { uris = $2 }
      /^Signed-By:/ { signed = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") found = 1 }
      END { if (!done) flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # deb [options] <mirror> <suite> <components>
    awk -v suite="$1" '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == "bookworm") {
        print "Types: deb"; print "URIs: " $i; print "Suites: " suite; print "Components: main"; exit } }' "$f"
  done
}

if [ "$test_run" = yes ] && ! grep -r -q -s bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
  source=$(debian_source_for bookworm-backports | awk '/^Types:/ && n++ { exit } { print }')
  [ -n "$source" ] || { echo "deps.sh: no Debian bookworm apt source to take the mirror from" >&2; exit 1; }
  printf '%s\n' "$source" >/etc/apt/sources.list.d/lumivane-backports.sources
  need_update=yes
fi

missing=""
for p in $packages; do
  installed "$p" || missing="$missing $p"
done
if [ -n "$missing" ] || [ "$need_update" = yes ]; then
  apt_get update -q
fi
if [ -n "$missing" ]; then
  # shellcheck disable=SC2086
  apt_get install -y -q --no-install-recommends $missing
fi

[ "$test_run" = yes ] || exit 0

# Authenticode signing of the release (scripts/release.sh), from backports.
installed osslsigncode || apt_get install -y -q --no-install-recommends -t bookworm-backports osslsigncode

# qemu-user 8 or later, from backports.
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
if [ -z "$qemu_version" ] || dpkg --compare-versions "$qemu_version" lt 1:8; then
  apt_get install -y -q --no-install-recommends -t bookworm-backports qemu-user
fi

# binfmt_misc: 32-bit x86 ELF programs run by qemu-i386. The F flag opens
# the interpreter now, so that it is found from any mount namespace.
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
if [ ! -e "$binfmt/qemu-i386" ]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >"$binfmt/register"
fi
