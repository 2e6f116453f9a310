#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds Lumivane and runs every test: unit and
# widget tests (offscreen), end-to-end tests on Xvfb (each test starts its
# own X server), the Debian package, the row bands under ThreadSanitizer,
# every test under AddressSanitizer, and the Windows builds (the 32-bit
# deliverable, and the 64-bit build run under Wine), and the release (its
# files, signatures and installer).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Each step says how long the one before it took, for docs/MEASUREMENTS.md.
started=$(date +%s)
last=""
step() {
  now=$(date +%s)
  [ -z "$last" ] || printf '==== (%d s; %d s in all)\n' $((now - last)) $((now - started))
  last=$now
  printf '\n==== %s\n' "$*"
}

step "Installing packages"
scripts/deps.sh --test

step "Building (warnings are errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR=ON -DLUMIVANE_BUILD_TESTS=ON
cmake --build build

step "Unit and widget tests"
ctest --test-dir build -L unit -j "$jobs" --output-on-failure

step "End-to-end tests on Xvfb"
ctest --test-dir build -L e2e --output-on-failure

step "Debian package (its own hardened build in build-deb), checked with lintian"
# Under the tightest umask a builder may have: the package's modes are
# Debian's all the same.
(umask 077 && scripts/package.sh)
tests/package-check.sh build-deb/lumivane_*.deb

step "Row bands under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANE_TSAN=ON -DLUMIVANE_WERROR=ON -DLUMIVANE_BUILD_TESTS=ON
cmake --build build-tsan --target tst_qtlumivane tst_wavefield tst_kernels
# The longest history it keeps: on a busy machine the pool's queue page is
# freed long after it was allocated, and a report whose earlier stack is lost
# no longer matches its suppression.
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 history_size=7" \
  ctest --test-dir build-tsan -R '^(tst_qtlumivane|tst_wavefield|tst_kernels)$' --output-on-failure

step "All tests again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANE_ASAN=ON -DLUMIVANE_WERROR=ON -DLUMIVANE_BUILD_TESTS=ON
cmake --build build-asan
sanitized() {
  env ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0" \
    "$@"
}
sanitized ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure
sanitized ctest --test-dir build-asan -L e2e --output-on-failure

step "Windows builds, and the 64-bit one under Wine"
scripts/windows.sh

step "Release: dist/ signed with a throw-away certificate and checked; the installer under Wine"
LUMIVANE_RELEASE_DEB=$(ls "$root"/build-deb/lumivane_*.deb) tests/release-test.sh

step "All tests passed"
