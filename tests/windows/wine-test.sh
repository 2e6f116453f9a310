#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one cross-built Qt Test program under Wine and shows its log.
# Such a program started by Wine writes nothing to the terminal, so the log
# goes through a file; Wine does not hand QT_QPA_PLATFORM on either, so the
# caller passes the platform as an argument where one is needed.
#
#   wine-test.sh <test.exe> [arguments...]
set -eu
wine=${LUMIVANE_WINE:-/usr/lib/wine/wine64}
program=$1
shift
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
status=0
"$wine" "$program" -o "Z:$(printf '%s' "$log" | tr / '\\'),txt" "$@" </dev/null || status=$?
cat "$log"
exit "$status"
