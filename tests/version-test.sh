#!/bin/sh
# SPDX-License-Identifier: MIT
# The package version from cmake/version.cmake, in a throw-away repository:
# each later commit sorts higher (also within the same day), the tagged
# release higher still, the commits after the release higher than its
# package, and a tree outside git keeps the plain version.
# Usage: version-test.sh <cmake/version.cmake>
set -eu
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/version-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "version-test: $*" >&2; exit 1; }
# The tree counts as outside git even when the temp folder is in a checkout.
export GIT_CEILING_DIRECTORIES=$work

tree=$work/tree
mkdir "$tree"
cat >"$tree/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.16)
project(Probe VERSION 0.1.0 LANGUAGES NONE)
include("$script")
file(WRITE "\${CMAKE_BINARY_DIR}/version" "\${LUMIVANE_VERSION}")
END
version() {
  rm -rf "$work/build"
  cmake -S "$tree" -B "$work/build" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cmake failed"; }
  cat "$work/build/version"
}
sorts_after() { # newer older
  dpkg --compare-versions "$1" gt "$2" || fail "$1 does not sort after $2"
}

plain=$(version)
[ "$plain" = 0.1.0 ] || fail "outside git: $plain, not 0.1.0"

git -C "$tree" init -q
commit() { # date message
  echo "$2" >"$tree/file"
  git -C "$tree" add file
  GIT_COMMITTER_DATE=$1 GIT_AUTHOR_DATE=$1 git -C "$tree" -c user.name=t -c user.email=t@t.invalid \
    commit -q -m "$2"
}
commit "2026-12-16T23:59:58Z" one
first=$(version)
hash=$(git -C "$tree" log -1 --format=%h)
[ "$first" = "0.1.0~git20261216235958.$hash" ] || fail "first commit: $first"
commit "2026-12-16T23:59:59Z" two
second=$(version)
commit "2026-12-17T00:00:00Z" three
third=$(version)
sorts_after "$second" "$first"
sorts_after "$third" "$second"
sorts_after "$first" 0.0.0
git -C "$tree" tag v0.1.0
release=$(version)
[ "$release" = 0.1.0 ] || fail "tagged release: $release"
sorts_after "$release" "$third"
commit "2026-12-17T00:00:01Z" four
after=$(version)
hash=$(git -C "$tree" log -1 --format=%h)
[ "$after" = "0.1.0+git20261217000001.$hash" ] || fail "after the release: $after"
# As the package's versions, with the Debian revision.
sorts_after "$after-1" "$release-1"
commit "2026-12-17T00:00:02Z" five
later=$(version)
sorts_after "$later-1" "$after-1"
# A tag of another version is no release of this one.
git -C "$tree" tag v0.0.9
[ "$(version)" = "$later" ] || fail "another version's tag changed the version: $(version)"
echo "version-test: $first < $second < $third < $release < $after < $later"
