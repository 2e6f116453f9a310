#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds Lumivane into build/ and runs the saver:
# full screen (/s) unless other arguments are given, e.g. scripts/run.sh /c
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_BUILD_TESTS=OFF
cmake --build build
if [ "$#" -eq 0 ]; then
  set -- /s
fi
exec build/Lumivane.scr "$@"
