#!/bin/sh
# SPDX-License-Identifier: MIT
# The installer of a release under wine64, in a Wine prefix of its own:
# - per user (no ALLUSERS): Lumivane.scr, the same as the zip's, in the
#   user's programs folder, a Start-menu entry and an uninstall entry;
#   installed over an older build of it, that build is replaced in place;
#   uninstalled, nothing of it is left but the settings file beside it;
# - per machine (ALLUSERS=1 SETSCREENSAVER=1): Lumivane.scr in the 32-bit
#   system folder, made the user's screen saver; uninstalled, the file and
#   the screen saver value are gone.
# Usage: msi-test.sh <dist folder>   (needs DISPLAY; the prefix is made in
# a temporary folder and removed)
set -eu
dist=$(cd "$1" && pwd)
wine=${LUMIVANE_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
fail() { echo "msi-test: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko downloads, and no menu entries written into the home
# folder of whoever runs this.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
msiexec() {
  "$wine" msiexec "$@" </dev/null || fail "msiexec $* ended with $?"
  "$wineserver" -w
}
# registry <text>: whether a registry file of the prefix holds it.
registry() { grep -q -i -F -- "$1" "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg; }

"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w

msi=$(ls "$dist"/Lumivane-*-windows.msi)
unzip -q "$dist"/Lumivane-*-windows.zip Lumivane.scr -d "$work/zip"
code=$(msiinfo export "$msi" Property | sed -n 's/^ProductCode\t//p' | tr -d '\r')
[ -n "$code" ] || fail "the installer has no product code"
user_home=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v /Public/ | head -n 1)
user_copy="$user_home/Local/Programs/Lumivane/Lumivane.scr"
menu="$user_home/Roaming/Microsoft/Windows/Start Menu/Programs/Lumivane settings.lnk"

# An older build: the same package under another product code and a lower
# version, as an earlier release made it.
older=$work/older.msi
cp "$msi" "$older"
msibuild "$older" -q "UPDATE Property SET Value='{0F0E0D0C-0B0A-4909-8807-060504030201}' WHERE Property='ProductCode'"
msibuild "$older" -q "UPDATE Property SET Value='0.0.1' WHERE Property='ProductVersion'"
msiexec /i "$(windows_path "$older")" /qn
registry '{0F0E0D0C-0B0A-4909-8807-060504030201}' || fail "the older build made no uninstall entry"

msiexec /i "$(windows_path "$msi")" /qn
cmp "$user_copy" "$work/zip/Lumivane.scr" || fail "the per-user copy differs from the zip's"
[ -f "$menu" ] || fail "no Start-menu entry"
registry "\\\\Uninstall\\\\$code]" || fail "no uninstall entry for $code"
! registry '{0F0E0D0C-0B0A-4909-8807-060504030201}' || fail "the older build was not replaced"
echo "per user: installed over the older build, with its menu and uninstall entries"

printf '[General]\r\nColor1=#ff0000\r\n' >"$(dirname "$user_copy")/Lumivane.ini"
msiexec /x "$(windows_path "$msi")" /qn
[ ! -e "$user_copy" ] || fail "uninstall left Lumivane.scr"
[ ! -e "$menu" ] || fail "uninstall left the Start-menu entry"
! registry "\\\\Uninstall\\\\$code]" || fail "uninstall left its uninstall entry"
! registry 'Software\\Lumivane\\Installer' || fail "uninstall left its registry key"
[ "$(ls "$(dirname "$user_copy")")" = Lumivane.ini ] || fail "uninstall did not keep just the settings"
echo "per user: uninstalled, the settings kept"

msiexec /i "$(windows_path "$msi")" ALLUSERS=1 SETSCREENSAVER=1 /qn
machine_copy="$WINEPREFIX/drive_c/windows/syswow64/Lumivane.scr"
cmp "$machine_copy" "$work/zip/Lumivane.scr" || fail "the per-machine copy differs from the zip's"
registry '"SCRNSAVE.EXE"="C:\\windows\\syswow64\\Lumivane.scr"' \
  || registry '"SCRNSAVE.EXE"="C:\\windows\\system32\\Lumivane.scr"' || fail "Lumivane was not made the screen saver"
registry "\\\\Uninstall\\\\$code]" || fail "no uninstall entry for the per-machine install"
# Wine evaluates the components' conditions again when it removes them, so
# the removal is told the install's choices too (Windows removes every
# installed component whatever they say).
msiexec /x "$(windows_path "$msi")" ALLUSERS=1 SETSCREENSAVER=1 /qn
[ ! -e "$machine_copy" ] || fail "uninstall left the system folder's Lumivane.scr"
! registry 'SCRNSAVE.EXE"="C:\\windows\\syswow64\\Lumivane.scr' || fail "uninstall left the screen saver value"
! registry "\\\\Uninstall\\\\$code]" || fail "uninstall left its uninstall entry"
echo "per machine: installed into the system folder as the screen saver, and uninstalled"
