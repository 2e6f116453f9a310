#!/bin/sh
# SPDX-License-Identifier: MIT
# The package version from cmake/version.cmake, in a throw-away repository:
# each later commit sorts higher (also within the same day), the tagged
# release higher still, the commits after the release higher than its
# package; where git cannot tell (no repository, an archive of one, a
# shallow clone without the release's tag) the configure step says so and
# the version sorts below every build git could place; a version given on
# the command line wins.
# Usage: version-test.sh <cmake/version.cmake>
set -eu
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/version-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "version-test: $*" >&2; exit 1; }
# The trees count as outside git even when the temp folder is in a checkout.
export GIT_CEILING_DIRECTORIES=$work
unset SOURCE_DATE_EPOCH

tree=$work/tree
mkdir "$tree"
cat >"$tree/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.16)
project(Probe VERSION 0.1.0 LANGUAGES NONE)
include("$script")
file(WRITE "\${CMAKE_BINARY_DIR}/version" "\${LUMIVANE_VERSION} \${LUMIVANE_VERSION_KNOWN} \${LUMIVANE_VERSION_DATE}\n")
END
# Configures source (default: the tree) with the further arguments; sets
# version, known (ON or OFF), date and said (whether the configure step said
# the version is not known from git).
configure() {
  source=${1:-$tree}
  [ $# -gt 0 ] && shift
  rm -rf "$work/build"
  cmake -S "$source" -B "$work/build" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cmake failed"; }
  read -r version known date <"$work/build/version"
  said=no
  tr -s ' \n' ' ' <"$work/log" | grep -q 'version is not known from git' && said=yes
  return 0
}
# row name expected-version expected-known: the last configure's result.
row() {
  [ "$version" = "$2" ] || fail "$1: version $version, not $2"
  [ "$known" = "$3" ] || fail "$1: known $known, not $3"
  if [ "$3" = OFF ]; then want=yes; else want=no; fi
  [ "$said" = "$want" ] || fail "$1: said that the version is not known: $said ($(cat "$work/log"))"
}
sorts_after() { # newer older
  dpkg --compare-versions "$1" gt "$2" || fail "$1 does not sort after $2"
}
commit() { # date message
  echo "$2" >"$tree/file"
  git -C "$tree" add file CMakeLists.txt
  GIT_COMMITTER_DATE=$1 GIT_AUTHOR_DATE=$1 git -C "$tree" -c user.name=t -c user.email=t@t.invalid \
    commit -q -m "$2"
}

# Outside git: the time stamp is still fixed, from the tree's files.
touch -d "2026-12-01T10:00:00Z" "$tree/CMakeLists.txt"
configure
row "outside git" "0.1.0~~unknown" OFF
[ "$date" = "$(date -d 2026-12-01T10:00:00Z +%s)" ] || fail "outside git: date $date"
unknown=$version
SOURCE_DATE_EPOCH=1234567890 configure
[ "$date" = 1234567890 ] || fail "outside git with SOURCE_DATE_EPOCH: date $date"

git -C "$tree" init -q
commit "2026-12-16T23:59:58Z" one
configure
first=$version
row "first commit" "0.1.0~git20261216235958.$(git -C "$tree" log -1 --format=%h)" ON
[ "$date" = "$(date -d 2026-12-16T23:59:58Z +%s)" ] || fail "first commit: date $date"
commit "2026-12-16T23:59:59Z" two
configure; second=$version
commit "2026-12-17T00:00:00Z" three
configure; third=$version
sorts_after "$second" "$first"
sorts_after "$third" "$second"
sorts_after "$first" "$unknown"
sorts_after "$unknown" 0.0.9

# An archive of a commit: not known, said, and dated by the commit.
mkdir "$work/archive"
git -C "$tree" archive HEAD | tar -x -C "$work/archive"
configure "$work/archive"
row "archive" "0.1.0~~unknown" OFF
[ "$date" = "$(date -d 2026-12-17T00:00:00Z +%s)" ] || fail "archive: date $date"
# The same archive unpacked inside another repository.
mkdir "$tree/unpacked"
git -C "$tree" archive HEAD | tar -x -C "$tree/unpacked"
configure "$tree/unpacked"
row "archive inside another repository" "0.1.0~~unknown" OFF
rm -rf "$tree/unpacked"
# A repository git will not read, as for another user's clone.
GIT_DIR=$work/nothing configure
row "unreadable repository" "0.1.0~~unknown" OFF
# A version given on the command line wins, and counts as known.
configure "$work/archive" -DLUMIVANE_VERSION=0.1.0+git20261217000000.abcdef0
row "given" "0.1.0+git20261217000000.abcdef0" ON

git -C "$tree" tag v0.1.0
configure
row "tagged release" 0.1.0 ON
release=$version
sorts_after "$release" "$third"
# A shallow clone of the tagged commit holds its tag.
git clone -q --depth 1 "file://$tree" "$work/shallow-release"
configure "$work/shallow-release"
row "shallow clone of the release" 0.1.0 ON

commit "2026-12-17T00:00:01Z" four
configure
after=$version
hash=$(git -C "$tree" log -1 --format=%h)
row "after the release" "0.1.0+git20261217000001.$hash" ON
# As the package's versions, with the Debian revision.
sorts_after "$after-1" "$release-1"
commit "2026-12-17T00:00:02Z" five
configure; later=$version
sorts_after "$later-1" "$after-1"
# A tag of another version is no release of this one.
git -C "$tree" tag v0.0.9
configure
[ "$version" = "$later" ] || fail "another version's tag changed the version: $version"

# A shallow clone after the release lacks its tag: the commit is named, but
# the version sorts below every build git could place.
git clone -q --depth 1 "file://$tree" "$work/shallow"
configure "$work/shallow"
row "shallow clone after the release" "0.1.0~~git20261217000002.$(git -C "$tree" log -1 --format=%h)" OFF
sorts_after "$first" "$version"
echo "version-test: $unknown < $first < $second < $third < $release < $after < $later"
