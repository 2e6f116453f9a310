#!/bin/sh
# SPDX-License-Identifier: MIT
# The release as CI makes it: scripts/release.sh signing with a throw-away
# certificate made here, its dist/ checked (release-check.sh, signatures
# included), and its installer installed, upgraded over and removed under
# wine64 on a private Xvfb (windows/msi-test.sh). Extra arguments are
# passed on as the environment: LUMIVANE_RELEASE_DEB=<package> reuses one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Lumivane test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
LUMIVANE_SIGN_CERT=$work/cert.pem LUMIVANE_SIGN_KEY=$work/key.pem "$root/scripts/release.sh"
"$root/tests/release-check.sh" "$root/dist" --signed "$work/cert.pem"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "release-test: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")" "$root/tests/windows/msi-test.sh" "$root/dist"
