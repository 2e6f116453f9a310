#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program from a fresh temporary copy of its directory, so the
# settings file it writes beside itself never lands in the build tree and
# tests can run in parallel.
set -eu
program=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-test.XXXXXX")
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$program" "$dir/"
"$dir/$(basename "$program")" "$@"
