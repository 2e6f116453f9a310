#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package in build-deb/ (a folder of its own, so that no
# developer build is reconfigured): a release build with Debian's hardening
# flags and the settings kept per user, stripped by CPack; the same commit
# gives the same package.
# Prints the package's path last. Needs the packages of scripts/deps.sh.
set -eu
cd "$(dirname "$0")/.."
out=build-deb
# dpkg-buildflags gives Debian's flags: fortified functions, the strong stack
# protector, read-only relocations bound at start (PIE is the compiler's
# default on Debian). CMake reads CXXFLAGS and LDFLAGS when it first
# configures a folder, so the folder is made anew each time.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
rm -rf "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_USER_SETTINGS=ON \
  -DLUMIVANE_BUILD_TESTS=OFF ${LUMIVANE_PACKAGE_CMAKE_ARGS:-}
# A version git could not tell makes no package (cpack would refuse it
# too): said now rather than after the build.
if [ -e "$out/deb/version-unknown.cmake" ]; then
  cmake -P "$out/deb/version-unknown.cmake" || exit 1
fi
# One commit makes one package, byte for byte: every time in it (the files'
# and the archive members') is the commit's as the configure step found it
# (without git, that of the sources), unless the caller sets another.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(cat "$out/deb/source-date-epoch")}
export SOURCE_DATE_EPOCH
cmake --build "$out"
# The package's folders and files get Debian's modes whatever the umask
# (the install rules and cmake/packagemodes.cmake set them), but cpack gives
# the .deb's own members (control.tar.gz, data.tar.gz) the modes of its
# temporary files: under another umask the same commit would give other bytes.
(umask 022 && cd "$out" && cpack -G DEB)
ls "$PWD/$out"/lumivane_*.deb
