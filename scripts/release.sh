#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes a release of the checked-out commit in dist/:
#   Lumivane-<version>-windows.zip   Lumivane.scr, README.txt, LICENSE.txt,
#                                    THIRD-PARTY-NOTICES.txt
#   Lumivane-<version>-windows.msi   the installer (per user, or per machine
#                                    with ALLUSERS=1)
#   lumivane_<version>-1_amd64.deb   the Debian package (scripts/package.sh)
#   Lumivane-<version>-source.tar.gz the source of this commit
#   SHA256SUMS
# The 32-bit build is build-win32, as scripts/windows.sh makes it. One
# commit gives the same files byte for byte: every time in them is the
# commit's (SOURCE_DATE_EPOCH), the installer's codes are derived from the
# version.
# Signing: with LUMIVANE_SIGN_CERT (a PEM certificate, or chain) and
# LUMIVANE_SIGN_KEY (its PEM private key) set, Lumivane.scr and the installer
# are signed with Authenticode (osslsigncode), dated with the commit's time.
# Usage: scripts/release.sh
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
step() { printf '\n==== %s\n' "$*"; }
fail() { echo "release.sh: $*" >&2; exit 1; }

git rev-parse --verify -q HEAD >/dev/null || fail "not a git checkout: a release is made from a commit"
[ -z "$(git status --porcelain --untracked-files=no)" ] \
  || echo "release.sh: the checkout has changes that are not committed; the source archive holds the commit only" >&2
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# The zip stores local times.
export TZ=UTC
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')

if [ -n "${LUMIVANE_SIGN_CERT:-}" ] || [ -n "${LUMIVANE_SIGN_KEY:-}" ]; then
  [ -r "${LUMIVANE_SIGN_CERT:-}" ] && [ -r "${LUMIVANE_SIGN_KEY:-}" ] \
    || fail "signing needs both LUMIVANE_SIGN_CERT and LUMIVANE_SIGN_KEY, readable"
  signing=yes
else
  signing=no
  echo "release.sh: no certificate named (LUMIVANE_SIGN_CERT, LUMIVANE_SIGN_KEY):" \
    "Lumivane.scr and the installer are NOT signed" >&2
fi
# sign <file>: signs it in place.
sign() {
  [ "$signing" = yes ] || return 0
  osslsigncode sign -certs "$LUMIVANE_SIGN_CERT" -key "$LUMIVANE_SIGN_KEY" -h sha256 \
    -n "Lumivane screen saver" -time "$SOURCE_DATE_EPOCH" -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
  echo "signed $(basename "$1")"
}

step "Windows, 32-bit: Lumivane.scr"
. "$root/scripts/winqt.sh"
# The tests stay as windows.sh configured them, so neither configures the
# folder anew for the other.
tests=$(sed -n 's/^LUMIVANE_BUILD_TESTS:BOOL=//p' build-win32/CMakeCache.txt 2>/dev/null || true)
configure i686 build-win32 "${tests:-OFF}" >/dev/null
cmake --build build-win32 --target Lumivane
version=$(sed -n 1p build-win32/resources/version.txt)
numbers=$(sed -n 2p build-win32/resources/version.txt)
echo "version $version ($numbers)"

out=$root/dist
stage=$root/build-release
rm -rf "$out" "$stage"
mkdir -p "$out" "$stage/zip"

# Text files for Windows: CRLF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

cp build-win32/Lumivane.scr "$stage/zip/Lumivane.scr"
sign "$stage/zip/Lumivane.scr"
crlf resources/windows/README.txt "$stage/zip/README.txt"
crlf LICENSE "$stage/zip/LICENSE.txt"
scripts/notices.sh build-win32/Lumivane.map "$stage/zip/THIRD-PARTY-NOTICES.txt"

step "The zip"
zip_name="Lumivane-$version-windows.zip"
touch -d "$stamp" "$stage/zip"/*
(cd "$stage/zip" && zip -X -q -D "$out/$zip_name" Lumivane.scr README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
unzip -l "$out/$zip_name"

step "The installer"
msi_name="Lumivane-$version-windows.msi"
# uuid <text>: a name-based UUID, the same for the same text.
uuid() { python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.NAMESPACE_URL, "lumivane:" + sys.argv[1]))' "$1"; }
mkdir -p "$stage/msi"
cp "$stage/zip/Lumivane.scr" resources/lumivane.ico "$stage/msi/"
# The cabinet keeps each file's time.
touch -d "$stamp" "$stage/msi"/*
manufacturer=$(grep -m1 '^Copyright ' LICENSE | sed 's/^Copyright ([cC]) [0-9, -]* //')
msi_version=${numbers%.0}
upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' resources/windows/lumivane.wxs.in | tr 'a-f' 'A-F')
sed -e "s|@PRODUCT_CODE@|$(uuid "product $version")|" -e "s|@MSI_VERSION@|$msi_version|" \
  -e "s|@MANUFACTURER@|$manufacturer|" -e "s|@VERSION@|$version|" \
  resources/windows/lumivane.wxs.in >"$stage/msi/lumivane.wxs"
# wixl writes the current time and a random package code: both are fixed
# here, and it reads no component conditions, which are set after it. An
# upgrade replaces an older build of the same version number too.
(
  cd "$stage/msi"
  faketime "$stamp" wixl -a x86 -o lumivane.msi lumivane.wxs
  faketime "$stamp" msibuild lumivane.msi -q "UPDATE Component SET Condition='ALLUSERS' WHERE Component='MachineSaver' OR Component='MachineMenu'"
  faketime "$stamp" msibuild lumivane.msi -q "UPDATE Component SET Condition='ALLUSERS AND SETSCREENSAVER' WHERE Component='MachineSetSaver'"
  faketime "$stamp" msibuild lumivane.msi -q "UPDATE Component SET Condition='NOT ALLUSERS' WHERE Component='UserSaver' OR Component='UserMenu'"
  faketime "$stamp" msibuild lumivane.msi -q "UPDATE Component SET Condition='NOT ALLUSERS AND SETSCREENSAVER' WHERE Component='UserSetSaver'"
  # Attributes 513: migrate features, and the highest version included (a
  # key column of the table, so the row is made anew).
  faketime "$stamp" msibuild lumivane.msi -q "DELETE FROM Upgrade WHERE ActionProperty='WIX_UPGRADE_DETECTED'"
  faketime "$stamp" msibuild lumivane.msi -q "INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) VALUES ('{$upgrade_code}', '$msi_version', 513, 'WIX_UPGRADE_DETECTED')"
  faketime "$stamp" msibuild lumivane.msi -s "Lumivane $version" "$manufacturer" "Intel;1033" \
    "{$(uuid "package $version" | tr 'a-f' 'A-F')}"
)
sign "$stage/msi/lumivane.msi"
cp "$stage/msi/lumivane.msi" "$out/$msi_name"

step "The Debian package"
# LUMIVANE_RELEASE_DEB names a package scripts/package.sh has already made
# of this commit (CI's), which is then not built again.
if [ -n "${LUMIVANE_RELEASE_DEB:-}" ]; then
  deb=$LUMIVANE_RELEASE_DEB
  case $(basename "$deb") in
    "lumivane_${version}-"*.deb) ;;
    *) fail "$deb is no package of $version" ;;
  esac
else
  deb=$(scripts/package.sh | tail -n 1)
fi
cp "$deb" "$out/"

step "The source archive"
git archive --format=tar --prefix="lumivane-$version/" HEAD | gzip -9 -n >"$out/Lumivane-$version-source.tar.gz"

(cd "$out" && LC_ALL=C sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
echo "release.sh: $out"
