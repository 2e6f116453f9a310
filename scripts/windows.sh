#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds Lumivane for Windows with Debian's MinGW-w64 compilers and a
# static Qt 5 (one archive per architecture, unpacked into the build tree):
#
#   build-win32/Lumivane.scr  the deliverable: a 32-bit GUI executable that
#                             needs no DLL beside it; its file type, imports
#                             and resources are checked here
#   build-win64/              the same sources for 64-bit Windows, with the
#                             tests, all run under wine64 on a private Xvfb
#
# The Qt archives are looked for in $LUMIVANE_QT_MINGW, then in the shared
# folder beside the project. Usage: scripts/windows.sh [--no-wine]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
run_wine=yes
[ "${1:-}" = "--no-wine" ] && run_wine=no

step() { printf '\n==== %s\n' "$*"; }
fail() { echo "windows.sh: $*" >&2; exit 1; }

qt_dir=""
for candidate in "${LUMIVANE_QT_MINGW:-}" "$root/../shared/qt5-mingw" /work/shared/qt5-mingw; do
  if [ -n "$candidate" ] && [ -f "$candidate/qt5.15.8-static-i686-w64-mingw32.tar.xz" ]; then
    qt_dir=$(cd "$candidate" && pwd)
    break
  fi
done
if [ -z "$qt_dir" ]; then
  # Without the static Qt only the platform layer can be checked: compiled
  # against the system's Qt headers, which hold no Windows code of their own.
  echo "windows.sh: WARNING: no static Qt for MinGW found (set LUMIVANE_QT_MINGW);" \
    "checking the Windows platform layer only" >&2
  # shellcheck disable=SC2046
  i686-w64-mingw32-g++-posix -std=c++17 -Wall -Wextra -Werror -fsyntax-only -DQT_STATIC \
    $(pkg-config --cflags-only-I Qt5Core) platform/platform_win.cpp platform/visibilitywatcher.cpp
  exit 0
fi

# unpack_qt <arch> <build dir>: prints the unpacked Qt's folder.
unpack_qt() {
  name=qt5.15.8-static-$1-w64-mingw32
  if [ ! -f "$2/$name/lib/cmake/Qt5/Qt5Config.cmake" ]; then
    mkdir -p "$2"
    tar -xJf "$qt_dir/$name.tar.xz" -C "$2"
  fi
  echo "$root/$2/$name"
}

# configure <arch> <build dir> <tests ON|OFF> [more cmake arguments]
configure() {
  arch=$1 dir=$2 tests=$3
  shift 3
  qt=$(unpack_qt "$arch" "$dir")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DLUMIVANE_BUILD_TESTS="$tests" "$@"
}

# The DLLs an executable imports, lower case, one per line.
imports() {
  i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

check_deliverable() {
  exe=build-win32/Lumivane.scr
  description=$(file -b "$exe")
  echo "$exe: $description"
  case $description in
    "PE32 executable (GUI) Intel 80386"*) ;;
    *) fail "$exe is not a 32-bit Windows GUI executable" ;;
  esac
  # Only the system's own DLLs: no Qt, MinGW runtime or pthread DLL.
  unexpected=$(imports "$exe" | sed 's/\.dll$//' | grep -v -x -E \
    'advapi32|comctl32|comdlg32|d2d1|d3d9|dwmapi|dwrite|gdi32|imm32|kernel32|mpr|msvcrt|netapi32|ole32|oleaut32|rpcrt4|setupapi|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|api-ms-win-.*' \
    || true)
  [ -z "$unexpected" ] || fail "$exe needs DLLs that Windows does not have: $unexpected"
  echo "imports only system DLLs: $(imports "$exe" | tr '\n' ' ')"

  # Resources: the icon group, string 1 and the version record.
  wrestool -l "$exe"
  wrestool -l --type=14 --name=IDI_ICON1 "$exe" | grep -q . || fail "no icon group IDI_ICON1"
  wrestool -x --type=14 --name=IDI_ICON1 "$exe" >build-win32/icon.ico
  icons=$(icotool -l build-win32/icon.ico)
  echo "icon: $icons"
  [ "$icons" = "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16" ] \
    || fail "the icon is not one 32x32 icon of 16 colours"
  # String 1 lives in the first block of sixteen strings.
  wrestool -x --raw --type=6 --name=1 --language=1033 "$exe" | strings -el | grep -q -x Lumivane \
    || fail "string 1 is not \"Lumivane\""
  # Every string of the version record: names, then values where not empty.
  # Empty values print nothing, so any other text of four or more
  # characters would show up here.
  version=$(wrestool -x --raw --type=16 --language=1033 "$exe" | strings -el | tr '\n' '|')
  echo "version record: $version"
  expected='VS_VERSION_INFO|StringFileInfo|040904B0|CompanyName|FileDescription|FileVersion|0.0.0.0|InternalName|LegalCopyright|OriginalFilename|Lumivane.scr|ProductName|Lumivane|ProductVersion|0.0.0.0|VarFileInfo|Translation|'
  [ "$version" = "$expected" ] || fail "unexpected version record; expected $expected"
}

step "Windows, 32-bit: the deliverable Lumivane.scr"
start=$(date +%s)
configure i686 build-win32 OFF
cmake --build build-win32 --target Lumivane
check_deliverable
echo "32-bit build and checks: $(( $(date +%s) - start )) s"

step "Windows, 64-bit: the same sources with their tests"
start=$(date +%s)
wine=/usr/lib/wine/wine64
configure x86_64 build-win64 ON
cmake --build build-win64
echo "64-bit build: $(( $(date +%s) - start )) s"
[ "$run_wine" = yes ] || exit 0

step "Windows, 64-bit: the tests under Wine on Xvfb"
start=$(date +%s)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  WINEPREFIX="$root/build-win64/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX="$root/build-win64/wine" WINEDEBUG=-all WINEARCH=win64
# No downloads of Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LUMIVANE_WINE=$wine
"$wine" wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w
ctest --test-dir build-win64 --output-on-failure
echo "Wine tests: $(( $(date +%s) - start )) s"
