#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a Debian package made by `cpack -G DEB`: lists it, unpacks it into
# a temporary root and looks at what a user gets: the programs, the
# xscreensaver launcher naming the installed saver, its description, the
# desktop entries, the manual pages, the licence and changelog, a version
# that sorts after the first package's, dependencies read from the Qt
# libraries and xscreensaver only suggested. Then runs
# lintian on it: any error fails, warnings and the rest are shown.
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
# The settings dialog in the desktop's menus, with its icon, and the hack
# for desktops that read applications/screensavers, as Debian's hacks ship.
apps=$root/usr/share/applications
grep -q -x 'Exec=/usr/bin/Lumivane.scr' "$apps/lumivane.desktop" || fail "no menu entry for the settings dialog"
grep -q -x 'Icon=lumivane' "$apps/lumivane.desktop" || fail "the menu entry names no icon"
[ -f "$root/usr/share/icons/hicolor/32x32/apps/lumivane.png" ] || fail "no icon lumivane.png"
grep -q -x 'Exec=/usr/libexec/xscreensaver/lumivane --root' "$apps/screensavers/lumivane.desktop" \
  || fail "no screensavers entry for the hack"
for entry in "$apps/lumivane.desktop" "$apps/screensavers/lumivane.desktop"; do
  # Hints (the Screensaver category is no main one) are no faults.
  report=$(desktop-file-validate "$entry") || fail "desktop-file-validate: $report"
  echo "$report" | grep -E -q ': (error|warning):' && fail "desktop-file-validate: $report"
done
# xscreensaver is suggested, not pulled in: the saver needs no daemon.
dpkg-deb --field "$deb" Recommends | grep -q xscreensaver && fail "the package recommends xscreensaver"
dpkg-deb --field "$deb" Suggests | grep -q -w xscreensaver || fail "the package does not suggest xscreensaver"
for page in lumivane Lumivane.scr lumivane-render; do
  path=$(man -w -M "$root/usr/share/man" "$page") || fail "no manual page $page"
  # man prints roff's complaints about a page on standard error.
  complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>&1 >/dev/null)
  [ -z "$complaints" ] || fail "manual page $page: $complaints"
done
doc=$root/usr/share/doc/lumivane
grep -q '^License: Expat$' "$doc/copyright" || fail "no licence in $doc/copyright"
version=$(dpkg-deb --field "$deb" Version)
zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q -F "lumivane ($version)" \
  || fail "the changelog's first entry is not version $version"
# Every file time is the commit's, the date of the changelog's entry, not
# the build's: two builds of one commit give the same bytes.
dated=$(zcat "$doc/changelog.Debian.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
commit_time=$(date -u -d "$dated" '+%Y-%m-%d %H:%M:%S') || fail "no date in the changelog: '$dated'"
times=$( (dpkg-deb --fsys-tarfile "$deb"; dpkg-deb --ctrl-tarfile "$deb") | TZ=UTC tar --list -v --full-time --ignore-zeros -f - \
  | awk '{ print $4 " " $5 }' | sort -u)
[ "$times" = "$commit_time" ] || fail "file times in the package other than the commit's ($commit_time): $times"
# The modes Debian's files have, whatever the umask of the build (the
# tests build the package under umask 077): folders and programs 0755, the
# rest 0644, all root's.
odd=$(dpkg-deb --fsys-tarfile "$deb" | tar --list -v -f - \
  | grep -v -E '^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--|lrwxrwxrwx) root/root ' || true)
[ -z "$odd" ] || fail "modes other than Debian's: $odd"
for program in usr/bin/Lumivane.scr usr/bin/lumivane-render usr/libexec/xscreensaver/lumivane; do
  dpkg-deb --fsys-tarfile "$deb" | tar --list -v -f - "./$program" | grep -q '^-rwxr-xr-x ' \
    || fail "$program is not 0755"
done
# Packages before this one were all 0.0.0: apt must see this one as newer.
dpkg --compare-versions "$version" gt 0.0.0 || fail "version $version does not sort after 0.0.0"

lintian -EvIL +pedantic --fail-on error "$deb" || fail "lintian reports errors"
echo "package-check: $deb holds the programs, the launcher, its description and the manual pages, and lintian finds no error"
