#!/bin/sh
# SPDX-License-Identifier: MIT
# The install rules and the uninstall script, into a prefix whose path holds
# spaces: everything lands under the prefix (the programs, the launcher
# naming the installed saver, its description, the manual pages, the
# licence), and uninstalling removes every file and the folders made for
# Lumivane, but no shared folder.
# Usage: install-test.sh <build folder> <cmake/uninstall.cmake>
set -eu
build=$1
script=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

# Staged under DESTDIR, so that no folder outside the temp one is written
# whatever the build's folders are.
installed_prefix="/a home/my apps"
prefix="$work/root$installed_prefix"
# A component of its own keeps the build folder's install_manifest.txt,
# which records a developer's real install.
DESTDIR="$work/root" cmake --install "$build" --prefix "$installed_prefix" --component Unspecified >"$work/log" 2>&1 \
  || { cat "$work/log" >&2; fail "install failed"; }
for file in bin/Lumivane.scr bin/lumivane-render libexec/xscreensaver/lumivane \
  share/xscreensaver/config/lumivane.xml share/lumivane/still-default.png \
  share/man/man6/lumivane.6.gz share/man/man6/Lumivane.scr.6.gz share/man/man1/lumivane-render.1.gz \
  share/doc/lumivane/copyright; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
grep -q -x -F "saver='$installed_prefix/bin/Lumivane.scr'" "$prefix/libexec/xscreensaver/lumivane" \
  || fail "the launcher does not name the installed saver"
man -w -M "$prefix/share/man" lumivane >/dev/null || fail "man does not find lumivane"

mkdir "$work/manifest"
mv "$build/install_manifest_Unspecified.txt" "$work/manifest/install_manifest.txt"
DESTDIR="$work/root" cmake -DLUMIVANE_BUILD_DIR="$work/manifest" -P "$script" >"$work/log" 2>&1 \
  || { cat "$work/log" >&2; fail "uninstall failed"; }
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
ours=$(find "$prefix" -name lumivane -o -name xscreensaver)
[ -z "$ours" ] || fail "folders left after uninstall: $ours"
for folder in bin share/man/man6 share/doc; do
  [ -d "$prefix/$folder" ] || fail "uninstall removed the shared folder $folder"
done
echo "install-test: installed under \"$prefix\" and removed again"
