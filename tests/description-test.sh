#!/bin/sh
# SPDX-License-Identifier: MIT
# lumivane.xml as xscreensaver's settings tool reads it: valid against the
# grammar of its config folder (which every description shipped with
# xscreensaver meets too, when it is installed), made from install paths
# that hold XML's reserved characters, and with every switch it writes on a
# command line one that the launcher knows.
# Usage: description-test.sh <lumivane.xml made by the build> <dtd> <launcher>
set -u
xml=$1
dtd=$2
launcher=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

xmllint --noout --dtdvalid "$dtd" "$xml" || fail "$xml does not validate"
shipped=/usr/share/xscreensaver/config
if [ -d "$shipped" ]; then
  for description in "$shipped"/*.xml; do
    xmllint --noout --dtdvalid "$dtd" "$description" 2>/dev/null || fail "the grammar rejects $description"
  done
fi

# The controls of the settings page.
for control in 'number id="rate" type="slider" arg="--rate %"' 'low="10" high="100" default="25"' \
               'string id="color1"' 'string id="color2"' 'string id="color3"' \
               'boolean id="showfps" _label="Show frame rate" arg-set="--fps"'; do
  xmllint --noout "$xml" 2>/dev/null && grep -q "$control" "$xml" || fail "no '$control' in $xml"
done
help=$(env -u XSCREENSAVER_WINDOW "$launcher" --help)
for switch in $(sed -n 's/.*arg\(-set\|-unset\)\{0,1\}="\(-[-a-z0-9]*\).*/\2/p' "$xml"); do
  case "$help" in
    *"$switch "*) ;;
    *) fail "the launcher's --help does not list $switch" ;;
  esac
done
grep -q 'not set here' "$xml" && fail "the description still says the colours are not set here"

[ "$failures" = 0 ] && echo "description: all checks passed"
exit "$failures"
