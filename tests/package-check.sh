#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a Debian package made by `cpack -G DEB`: lists it, unpacks it into
# a temporary root and looks at what a user gets: the programs, the
# xscreensaver launcher naming the installed saver, its description, and
# dependencies read from the Qt libraries.
# Usage: tests/package-check.sh <lumivane_..._arch.deb>
set -eu
deb=$1
fail() { echo "package-check: $*" >&2; exit 1; }

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT INT TERM
dpkg-deb -x "$deb" "$root"

for file in usr/bin/Lumivane.scr usr/bin/lumivane-render usr/libexec/xscreensaver/lumivane; do
  [ -x "$root/$file" ] || fail "no program $file"
done
xml=$root/usr/share/xscreensaver/config/lumivane.xml
[ -f "$xml" ] || fail "no usr/share/xscreensaver/config/lumivane.xml"
xmllint --noout "$xml" || fail "lumivane.xml is not well-formed"
grep -q '<command arg="--root"/>' "$xml" || fail "lumivane.xml does not pass --root"
still=$(sed -n 's|.*<video href="file://\([^"]*\)".*|\1|p' "$xml")
[ -n "$still" ] && [ -f "$root$still" ] || fail "lumivane.xml links no still of the package: '$still'"
grep -q -x "saver='/usr/bin/Lumivane.scr'" "$root/usr/libexec/xscreensaver/lumivane" \
  || fail "the launcher does not start /usr/bin/Lumivane.scr"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt5widgets5 libqt5gui5 libqt5core5a libxcb1; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
echo "package-check: $deb holds the programs, the launcher and its description"
