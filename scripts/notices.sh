#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes THIRD-PARTY-NOTICES.txt for a Windows build from what its link
# took: every archive the linker's map (-Wl,-Map) says a member was taken
# from, and every object it loaded from outside the build, looked up in
# resources/windows/notices/libraries.txt. Fails, naming them, when a
# library was linked that has no line there, so no notice goes missing.
# Usage: scripts/notices.sh <linker map> <output file>
set -eu
[ $# = 2 ] || { echo "usage: $0 <linker map> <output file>" >&2; exit 2; }
map=$1 out=$2
notices=$(cd "$(dirname "$0")/../resources/windows/notices" && pwd)
[ -r "$map" ] || { echo "notices.sh: cannot read the linker map $map" >&2; exit 1; }

# The file names of what was linked, one per line, sorted.
linked=$(
  {
    # "Archive member included to satisfy reference by file (symbol)":
    # each taken member starts a line as archive(member).
    sed -n '/^Archive member included/,/^Discarded input sections/p' "$map" \
      | sed -n 's|^\([^ (]*\.a\)(.*|\1|p'
    # Objects the link loaded by path (the start-up files).
    sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$map"
  } | sed 's|.*/||' | sort -u)
[ -n "$linked" ] || { echo "notices.sh: $map names no linked library" >&2; exit 1; }

# notices_of <file name>: its notices ("-" for none); empty when no line
# names it.
notices_of() {
  grep -v '^#' "$notices/libraries.txt" | while read -r line; do
    [ -n "$line" ] || continue
    found=no names=""
    for word in $line; do
      case $word in
        *.a|*.o) case $1 in $word) found=yes ;; esac ;;
        *) names="$names $word" ;;
      esac
    done
    if [ "$found" = yes ]; then
      echo "$names"
      break
    fi
  done
}

needed=""
missing=""
for file in $linked; do
  names=$(notices_of "$file")
  if [ -z "$names" ]; then
    missing="$missing $file"
    continue
  fi
  needed="$needed $names"
done
[ -z "$missing" ] || { echo "notices.sh: no notice is known for the linked$missing" \
  "(add them to resources/windows/notices/libraries.txt)" >&2; exit 1; }

# In the order of libraries.txt, each once.
order=$(grep -v '^#' "$notices/libraries.txt" | tr ' ' '\n' | grep -v -e '\.[ao]$' -e '^-$' -e '^$' | awk '!seen[$0]++')
tmp="$out.tmp"
{
  cat <<'HEADER'
Third-party notices for Lumivane.scr
====================================

Lumivane.scr is one file that holds, besides Lumivane's own code (see
LICENSE.txt), the libraries listed below. Each section gives their
copyright holders and the terms under which they are passed on; the Qt
section says where the corresponding source is and how to relink.

HEADER
  for name in $order; do
    case " $needed " in *" $name "*) ;; *) continue ;; esac
    [ -r "$notices/$name.txt" ] || { echo "notices.sh: $notices/$name.txt is missing" >&2; exit 1; }
    printf '\n\n'
    cat "$notices/$name.txt"
  done
} >"$tmp"
# Windows' Notepad before 2018 shows nothing but CRLF as a line end.
sed 's/$/\r/' "$tmp" >"$out"
rm -f "$tmp"
