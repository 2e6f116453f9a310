#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/notices.sh against small linker maps: a link that took a library
# with no notice fails and names it; a known one gives the notices of what
# it took, each once, and nothing of what it did not take.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# map <file> <archive paths...>: a map in the linker's form.
map() {
  out=$1
  shift
  {
    echo "Archive member included to satisfy reference by file (symbol)"
    echo
    for archive in "$@"; do
      printf '%s(member.o)\n                              main.o (symbol)\n' "$archive"
    done
    echo
    echo "Discarded input sections"
    echo
    echo "LOAD /usr/lib/gcc/i686-w64-mingw32/12-posix/crtbegin.o"
  } >"$out"
}

qt=/build/qt5.15.8-static-i686-w64-mingw32/lib
map "$work/known.map" "$qt/libQt5Core.a" "$qt//libqtpcre2.a" "$qt/libQt5Core.a" \
  /usr/i686-w64-mingw32/lib/libkernel32.a /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a
"$root/scripts/notices.sh" "$work/known.map" "$work/known.txt" || fail "a known link was refused"
for text in "GNU LESSER GENERAL PUBLIC LICENSE" "PCRE2 (libqtpcre2)" "zlib, inside QtCore" \
  "GCC RUNTIME LIBRARY EXCEPTION" "The MinGW-w64 runtime"; do
  grep -q -F "$text" "$work/known.txt" || fail "the notices lack $text"
done
[ "$(grep -c -F "PCRE2 (libqtpcre2)" "$work/known.txt")" = 1 ] || fail "a notice came out twice"
! grep -q -F "HarfBuzz (libqtharfbuzz)" "$work/known.txt" || fail "a notice of a library not linked"

map "$work/unknown.map" "$qt/libQt5Core.a" /opt/lib/libfancycodec.a
if "$root/scripts/notices.sh" "$work/unknown.map" "$work/unknown.txt" 2>"$work/error"; then
  fail "a link with a library without a notice was accepted"
fi
grep -q "libfancycodec.a" "$work/error" || fail "the refusal does not name the library: $(cat "$work/error")"
[ ! -e "$work/unknown.txt" ] || fail "notices were written for a refused link"
echo "notices: known libraries given their notices, an unknown one refused"
