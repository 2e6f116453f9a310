#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds Lumivane for Windows with Debian's MinGW-w64 compilers and a
# static Qt 5 (one archive per architecture, unpacked into the build tree):
#
#   build-win32/Lumivane.scr  the deliverable: a 32-bit GUI executable that
#                             needs no DLL beside it; its file type, imports
#                             and resources are checked here; it runs end to
#                             end under Wine, its 32-bit Wine loader emulated
#                             by qemu-i386 (scripts/deps.sh --test sets that
#                             up), with the renderer's exactness tests
#   build-win64/              the same sources for 64-bit Windows, with the
#                             tests, all run under wine64
#
# Both run on a private Xvfb. The Qt archives are looked for in
# $LUMIVANE_QT_MINGW, then in the shared folder beside the project (or beside
# the checkout a local clone came from); without them this fails.
# LUMIVANE_SKIP_WINDOWS=1 skips the builds and only syntax-checks the
# Windows-only sources (quick; the MinGW compiler is enough).
# Usage: scripts/windows.sh [--no-wine]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
run_wine=yes
[ "${1:-}" = "--no-wine" ] && run_wine=no

step() { printf '\n==== %s\n' "$*"; }
fail() { echo "windows.sh: $*" >&2; exit 1; }

# Without the builds only the Windows-only sources can be checked, compiled
# against the system's Qt headers (which hold no Windows code of their own):
# every *_win.cpp of the project and the Windows test programs, found here
# rather than listed, so that a new one is checked too.
syntax_check() {
  sources=$(git -C "$root" ls-files --cached --others --exclude-standard -- '*_win.cpp' 'tests/windows/*.cpp' \
    | while read -r file; do [ -f "$file" ] && echo "$file"; done)
  [ -n "$sources" ] || fail "no Windows-only sources found"
  # A test program includes the moc output of its own file, which only the
  # build makes: an empty one stands in, the syntax check needs none.
  mocs=$(mktemp -d)
  # As system headers, as in the real builds: their warnings are not ours.
  qt_headers=$(pkg-config --cflags-only-I Qt5Core Qt5Gui Qt5Widgets Qt5Test | sed 's/-I/-isystem /g')
  status=0
  for file in $sources; do
    echo "checking $file"
    : >"$mocs/$(basename "$file" .cpp).moc"
    # shellcheck disable=SC2086
    i686-w64-mingw32-g++-posix -std=c++17 -Wall -Wextra -Wpedantic -Wshadow -Werror -fsyntax-only -fPIC \
      -DQT_STATIC -DQT_NO_CAST_FROM_ASCII -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_TESTLIB_LIB \
      -I"$root" -I"$root/tests" -I"$mocs" $qt_headers \
      "$file" || status=1
  done
  rm -rf "$mocs"
  [ "$status" = 0 ] || fail "a Windows-only source does not compile"
}

if [ "${LUMIVANE_SKIP_WINDOWS:-0}" = 1 ]; then
  echo "windows.sh: LUMIVANE_SKIP_WINDOWS=1: no Windows build;" \
    "checking the Windows-only sources only" >&2
  syntax_check
  exit 0
fi

# The static Qt found and unpacked, and configure().
. "$root/scripts/winqt.sh"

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
  # characters would show up here. The versions are the build's
  # (build-win32/resources/version.txt: the text, then the four numbers),
  # the copyright LICENSE's.
  version=$(wrestool -x --raw --type=16 --language=1033 "$exe" | strings -el | tr '\n' '|')
  echo "version record: $version"
  text_version=$(sed -n 1p build-win32/resources/version.txt)
  numbers=$(sed -n 2p build-win32/resources/version.txt)
  copyright=$(grep -m1 '^Copyright ' LICENSE)
  expected="VS_VERSION_INFO|StringFileInfo|040904B0|CompanyName|FileDescription|Lumivane screen saver|FileVersion|$text_version|InternalName|Lumivane|LegalCopyright|$copyright|OriginalFilename|Lumivane.scr|ProductName|Lumivane|ProductVersion|$text_version|VarFileInfo|Translation|"
  [ "$version" = "$expected" ] || fail "unexpected version record; expected $expected"
  # The numbers: the fixed part's file and product versions, as four
  # 16-bit numbers after its signature 0xFEEF04BD.
  fixed=$(wrestool -x --raw --type=16 --language=1033 "$exe" | od -An -v -tx1 | tr -d ' \n' \
    | sed -n 's/.*bd04effe\(.\{8\}\)\(.\{16\}\)\(.\{16\}\).*/\2 \3/p')
  expected_fixed=$(echo "$numbers" | awk -F. '{ printf "%02x%02x%02x%02x%02x%02x%02x%02x", \
    $2 % 256, int($2 / 256), $1 % 256, int($1 / 256), $4 % 256, int($4 / 256), $3 % 256, int($3 / 256) }')
  [ "$fixed" = "$expected_fixed $expected_fixed" ] || fail "the version numbers are not $numbers ($fixed)"
  echo "version numbers: $numbers"

  # The application manifest, RT_MANIFEST 1: run as the invoker, the
  # Windows versions from 7 to 11 known, so no legacy redirection of
  # writes, and per-monitor DPI awareness of the second generation with the
  # first as fallback.
  wrestool -x --raw --type=24 --name=1 "$exe" >build-win32/manifest.xml
  [ -s build-win32/manifest.xml ] || fail "no application manifest (RT_MANIFEST 1)"
  # Windows refuses to start a program whose manifest it cannot read.
  xmllint --noout build-win32/manifest.xml || fail "the manifest is not well-formed XML"
  for line in 'level="asInvoker"' \
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' \
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
    '>true/pm</dpiAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>'; do
    grep -q -F "$line" build-win32/manifest.xml || fail "the manifest lacks $line"
  done
  grep -q -F "name=\"Lumivane\" version=\"$numbers\"" build-win32/manifest.xml \
    || fail "the manifest's assembly version is not $numbers"
  echo "manifest: asInvoker, Windows 7 to 11, per-monitor (V2, else V1) DPI aware"
}

step "Windows, 32-bit: the deliverable Lumivane.scr"
start=$(date +%s)
configure i686 build-win32 ON
# The deliverable, and what of the tests runs under emulation.
cmake --build build-win32 --target Lumivane hostwindow filelock tst_wavefield tst_kernels tst_platformwin
check_deliverable
echo "32-bit build and checks: $(( $(date +%s) - start )) s"

step "Windows, 64-bit: the same sources with their tests"
start=$(date +%s)
wine=/usr/lib/wine/wine64
configure x86_64 build-win64 ON
cmake --build build-win64
echo "64-bit build: $(( $(date +%s) - start )) s"
[ "$run_wine" = yes ] || exit 0

step "Windows: a private Xvfb and Wine"
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  for prefix in "$root/build-win64/wine" "$root/build-win32/wine"; do
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export WINEDEBUG=-all WINEARCH=win64
# No downloads of Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LUMIVANE_WINE=$wine

# use_prefix <dir>: a 64-bit Wine prefix there, made on first use; with
# wine32 installed its syswow64 holds the 32-bit DLLs.
use_prefix() {
  export WINEPREFIX="$root/$1"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
}

step "Windows, 64-bit: the tests under Wine"
start=$(date +%s)
use_prefix build-win64/wine
ctest --test-dir build-win64 --output-on-failure
/usr/lib/wine/wineserver -k
echo "64-bit Wine tests: $(( $(date +%s) - start )) s"

step "Windows, 32-bit: the real Lumivane.scr and the renderer's tests, emulated"
start=$(date +%s)
[ -x /usr/lib/wine/wine ] || fail "no 32-bit Wine loader (wine32:i386): run scripts/deps.sh --test"
grep -q -s -x enabled /proc/sys/fs/binfmt_misc/qemu-i386 \
  || fail "32-bit programs are not handed to qemu-i386: run scripts/deps.sh --test as root"
use_prefix build-win32/wine
# Under qemu's default processor model Qt's static code faults (an AVX2
# path, vpmaskmovd); this model has SSE4.2 and no AVX, so the program and
# the tests take their plain paths, the scalar kernel among them.
QEMU_CPU=Nehalem-v1 ctest --test-dir build-win32 --output-on-failure \
  -R '^(tst_wavefield|tst_platformwin|wine_.*)$'
# A model with AVX2 (Haswell without TSX, which qemu does not emulate):
# the renderer's tests again, the kernel tests with both the scalar and the
# 32-bit AVX2 kernel. qemu emulates no AVX-512.
# on_avx2 <test> [arguments...]: its log in $work/<test>.log.
on_avx2() {
  test=$1
  shift
  status=0
  QEMU_CPU=Haswell-v2 tests/windows/wine-test.sh "build-win32/tests/windows/$test.exe" "$@" \
    >"$work/$test.log" 2>&1 || status=$?
  grep -E '^(QINFO|FAIL|Totals)' "$work/$test.log" || true
  [ "$status" = 0 ] || { cat "$work/$test.log"; fail "$test failed on an AVX2 processor model"; }
}
on_avx2 tst_wavefield
on_avx2 tst_kernels -platform minimal:enable_fonts
grep -q 'row kernels: .*avx2' "$work/tst_kernels.log" || fail "the AVX2 kernel did not run under emulation"
/usr/lib/wine/wineserver -k
echo "32-bit emulated tests: $(( $(date +%s) - start )) s"
