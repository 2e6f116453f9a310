#!/bin/sh
# SPDX-License-Identifier: MIT
# The install rules and the uninstall script, per user under a home whose
# name holds a space and non-ASCII letters: everything lands under the
# prefix (the programs, the launcher naming the installed saver, its
# description with a file URL of its still, the desktop entries, the manual
# pages) but not the Debian package's own files, install says why
# xscreensaver cannot run the launcher from there, and after installing
# twice, uninstalling removes every file and every folder the installs made
# but the settings file, and no folder that was there before. Then the
# programs: line for other launcher paths.
# Usage: install-test.sh <build folder> <cmake/uninstall.cmake> <cmake/xscreensaver.cmake>
set -eu
# The folders the test makes itself have known modes.
umask 022
build=$1
script=$2
xscreensaver=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

# A home named under the temporary folder, and staged under DESTDIR as
# well, so that no folder outside the temp one is written whatever the
# build's folders are.
installed_prefix="$work/home/Jöns Ström/.local"
prefix="$work/root$installed_prefix"
# Folders a user may have already: the install adds to them, and uninstall
# leaves them.
mkdir -p "$prefix/bin" "$prefix/share/man/man6"
# A user's own folder keeps its mode; those the install makes are 0755 even
# under the tightest umask.
chmod 700 "$prefix/bin"
# A component of its own keeps the build folder's install_manifest.txt,
# which records a developer's real install.
install_once() {
  (umask 077 && DESTDIR="$work/root" cmake --install "$build" --prefix "$installed_prefix" --component Unspecified) \
    >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "install failed"; }
}
install_once
for file in bin/Lumivane.scr bin/lumivane-render libexec/xscreensaver/lumivane \
  share/xscreensaver/config/lumivane.xml share/lumivane/still-default.png \
  share/applications/lumivane.desktop share/applications/screensavers/lumivane.desktop \
  share/icons/hicolor/32x32/apps/lumivane.png \
  share/man/man6/lumivane.6.gz share/man/man6/Lumivane.scr.6.gz share/man/man1/lumivane-render.1.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
modes=$(cd "$prefix" && find . -type d ! -perm 0755 | sort | tr '\n' ' ')
[ "$modes" = "./bin " ] || fail "folders whose mode is not 0755 (only bin, the user's, should be): $modes"
[ ! -e "$prefix/share/doc" ] || fail "the Debian package's files installed: $(find "$prefix/share/doc")"
grep -q -x -F "saver='$installed_prefix/bin/Lumivane.scr'" "$prefix/libexec/xscreensaver/lumivane" \
  || fail "the launcher does not name the installed saver"
man -w -M "$prefix/share/man" lumivane >/dev/null || fail "man does not find lumivane"
grep -q -x -F "Exec=\"$installed_prefix/bin/Lumivane.scr\"" "$prefix/share/applications/lumivane.desktop" \
  || fail "the settings entry does not start the installed saver"
grep -q -x -F "Exec=\"$installed_prefix/libexec/xscreensaver/lumivane\" --root" \
  "$prefix/share/applications/screensavers/lumivane.desktop" || fail "the screensavers entry does not start the launcher"
if command -v desktop-file-validate >/dev/null; then
  for entry in "$prefix/share/applications/lumivane.desktop" "$prefix/share/applications/screensavers/lumivane.desktop"; do
    # Hints (such as the Screensaver category, which is no main one) are
    # not faults.
    report=$(desktop-file-validate "$entry") || fail "desktop-file-validate: $report"
    echo "$report" | grep -E -q ': (error|warning):' && fail "desktop-file-validate: $report"
  done
fi
# The description in the encoding it declares, its still a file URL that
# names the installed file byte for byte.
python3 - "$prefix/share/xscreensaver/config/lumivane.xml" "$installed_prefix/share/lumivane/still-default.png" <<'END' \
  || fail "lumivane.xml does not link the installed still"
import os, re, sys, urllib.parse, xml.etree.ElementTree as tree
href = tree.parse(sys.argv[1]).getroot().find("video").get("href")
url = urllib.parse.urlsplit(href)
assert re.fullmatch(r"[A-Za-z0-9/._~%:-]*", href), "not escaped: " + href
assert url.scheme == "file" and url.netloc == "", href
path = urllib.parse.unquote_to_bytes(url.path)
assert path == os.fsencode(sys.argv[2]), path
END
# A path with a blank: no programs: line, and what to do instead.
grep -q 'xscreensaver cannot run the launcher from' "$work/log" || fail "install gives no advice: $(cat "$work/log")"
grep -q 'For xscreensaver, add this line' "$work/log" && fail "install gives a line for a path with blanks"

# Installed again over itself: the second install's manifest still lists
# the folders the first one made.
install_once
# The settings file the dialog writes beside the saver stays.
echo "[General]" >"$prefix/bin/Lumivane.ini"
mkdir "$work/manifest"
mv "$build/install_manifest_Unspecified.txt" "$work/manifest/install_manifest.txt"
DESTDIR="$work/root" cmake -DLUMIVANE_BUILD_DIR="$work/manifest" -P "$script" >"$work/log" 2>&1 \
  || { cat "$work/log" >&2; fail "uninstall failed"; }
left=$(find "$work/root" -type f -o -type l)
[ "$left" = "$prefix/bin/Lumivane.ini" ] || fail "left after uninstall: $left"
left=$(cd "$prefix" && find . -type d | sort | tr '\n' ' ')
[ "$left" = ". ./bin ./share ./share/man ./share/man/man6 " ] || fail "folders after uninstall: $left"
echo "install-test: installed under \"$prefix\" and removed again"

# The programs: line for a launcher in xscreensaver's own folder, at a plain
# path, and at paths that xscreensaver could not run: xscreensaver takes a
# hack for installed only when the line's first word is a program on its
# PATH or an existing path (no quotes, no blanks).
line() {
  cmake -DPROGRAMS_LINE_OUT="$work/line" -DLAUNCHER="$1" -P "$xscreensaver" >/dev/null 2>&1 || fail "no line for $1"
  cat "$work/line"
}
check_line() { # launcher expected-line
  got=$(line "$1")
  [ "$got" = "$2" ] || fail "programs line for '$1': '$got', not '$2'"
}
check_line /usr/libexec/xscreensaver/lumivane '"Lumivane"  lumivane --root'
# A home folder of this machine's: the temporary folder stands in for it
# (unless its own path holds a character that no line may hold).
case "$work" in
  *[!A-Za-z0-9_./+,:@%=-]*) echo "install-test: the temporary folder's path can't be on a line; one case left out" ;;
  *) check_line "$work/home/.local/bin/lumivane" "\"Lumivane\"  $work/home/.local/bin/lumivane --root" ;;
esac
check_line /opt/lumivane-0.1+git/x_y.z/lumivane '"Lumivane"  /opt/lumivane-0.1+git/x_y.z/lumivane --root'
for awkward in "$work/Jo Smith/.local/bin/lumivane" "$work/o'neil/lumivane" '/x$HOME/lumivane' '/a\b/lumivane' \
  '/x;y/lumivane' '/x#y/lumivane' '/x"y/lumivane' '/x*/lumivane' "$(printf '/x\ty/lumivane')"; do
  check_line "$awkward" ""
done
echo "install-test: programs lines as xscreensaver takes them"
