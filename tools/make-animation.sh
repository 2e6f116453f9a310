#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the README's animation from the render tool's frames:
#   tools/make-animation.sh <lumivane-render> <output.gif>
# Needs ImageMagick's convert (or the one CONVERT names).
set -eu
render=${1:?usage: make-animation.sh <lumivane-render> <output.gif>}
output=${2:?usage: make-animation.sh <lumivane-render> <output.gif>}
size=320x180
frames=40
step=3     # saver frames between two frames of the animation
delay=10   # hundredths of a second per frame
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
i=0
while [ "$i" -lt "$frames" ]; do
  "$render" --size "$size" --time $((i * step)) -o "$dir/$(printf %03d "$i").png" >/dev/null
  i=$((i + 1))
done
"${CONVERT:-convert}" -delay "$delay" -loop 0 "$dir"/*.png -layers Optimize "$output"
