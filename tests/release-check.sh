#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks what scripts/release.sh left in a dist folder:
# - every file SHA256SUMS names is there and matches (sha256sum -c), and
#   nothing else is;
# - the zip holds Lumivane.scr (a PE32 GUI program, with a version record
#   of project()'s version and a description), README.txt, LICENSE.txt and
#   THIRD-PARTY-NOTICES.txt with the LGPL v3 and the libraries inside Qt;
# - the installer's tables: the codes, the conditions per scope;
# - with --signed, the Authenticode signatures of Lumivane.scr and of the
#   installer verify against the CA file given.
# Usage: tests/release-check.sh <dist folder> [--signed <CA certificate>]
set -eu
dist=$1
ca=""
[ "${2:-}" = "--signed" ] && ca=$3
fail() { echo "release-check: FAIL: $*" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$dist" && sha256sum -c --strict SHA256SUMS) || fail "SHA256SUMS does not match"
listed=$(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS" | sort)
present=$(cd "$dist" && ls | grep -v -x SHA256SUMS | sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS lists $listed, the folder holds $present"

version=$(sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for kind in windows.zip windows.msi source.tar.gz; do
  [ "$(ls "$dist"/Lumivane-"$version"*-"$kind" | wc -l)" = 1 ] || fail "no single Lumivane-$version*-$kind"
done
[ "$(ls "$dist"/lumivane_"$version"*_amd64.deb | wc -l)" = 1 ] || fail "no Debian package of $version"

unzip -q "$dist"/Lumivane-*-windows.zip -d "$work/zip"
[ "$(cd "$work/zip" && ls | tr '\n' ' ')" = "LICENSE.txt Lumivane.scr README.txt THIRD-PARTY-NOTICES.txt " ] \
  || fail "the zip holds $(ls "$work/zip")"
scr=$work/zip/Lumivane.scr
case $(file -b "$scr") in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) fail "Lumivane.scr is $(file -b "$scr")" ;;
esac
record=$(wrestool -x --raw --type=16 --language=1033 "$scr" | strings -el | tr '\n' '|')
case $record in
  *"|FileDescription|Lumivane screen saver|FileVersion|$version"*"|ProductVersion|$version"*) ;;
  *) fail "the version record is $record" ;;
esac
notices=$work/zip/THIRD-PARTY-NOTICES.txt
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$notices" && grep -q "Version 3, 29 June 2007" "$notices" \
  || fail "the notices lack the LGPL v3"
for library in PCRE2 libpng HarfBuzz zlib double-conversion MD4C "GCC Runtime Library Exception" MinGW-w64 \
  qtbase-opensource-src; do
  grep -q -F "$library" "$notices" || fail "the notices do not name $library"
done
grep -q "$(printf '\r')$" "$work/zip/README.txt" || fail "README.txt has no CRLF line ends"
echo "zip: $(file -b "$scr"); version record and notices as expected"

msi=$(ls "$dist"/Lumivane-*-windows.msi)
msiinfo export "$msi" Component >"$work/components"
for row in "MachineSaver.*SystemFolder.*	ALLUSERS	" "UserSaver.*UserLumivaneFolder.*	NOT ALLUSERS	" \
  "MachineSetSaver.*	ALLUSERS AND SETSCREENSAVER	" "UserSetSaver.*	NOT ALLUSERS AND SETSCREENSAVER	"; do
  grep -q "$row" "$work/components" || fail "no component $row"
done
msiinfo export "$msi" Upgrade | grep -q "	513		WIX_UPGRADE_DETECTED" || fail "no in-place upgrade row"
msiinfo export "$msi" Shortcut | grep -q "Lumivane settings.*/c" || fail "no Start-menu entry for the settings"
echo "installer: components per scope, upgrade and shortcut as expected"

if [ -n "$ca" ]; then
  for signed in "$scr" "$msi"; do
    osslsigncode verify -CAfile "$ca" -in "$signed" >"$work/verify" 2>&1 \
      || { cat "$work/verify"; fail "the signature of $(basename "$signed") does not verify"; }
  done
  echo "signatures of Lumivane.scr and the installer verify"
fi
