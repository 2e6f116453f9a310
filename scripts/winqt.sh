# SPDX-License-Identifier: MIT
# Sourced by scripts/windows.sh and scripts/release.sh, from the project's
# folder with $root set to it and fail() defined: finds the static Qt for
# MinGW and defines unpack_qt and configure, so that both scripts build
# Windows in the same folders the same way.
qt_dir=""
# A clone made from a checkout on the same machine finds the shared folder
# beside the checkout it came from.
origin=$(git -C "$root" config --get remote.origin.url 2>/dev/null || true)
origin_shared=""
[ -n "$origin" ] && [ -d "$origin" ] && origin_shared="$origin/../shared/qt5-mingw"
for candidate in "${LUMIVANE_QT_MINGW:-}" "$root/../shared/qt5-mingw" "$origin_shared"; do
  if [ -n "$candidate" ] && [ -f "$candidate/qt5.15.8-static-i686-w64-mingw32.tar.xz" ]; then
    qt_dir=$(cd "$candidate" && pwd)
    break
  fi
done
[ -n "$qt_dir" ] \
  || fail "no static Qt for MinGW found (set LUMIVANE_QT_MINGW to the folder of" \
    "qt5.15.8-static-<arch>-w64-mingw32.tar.xz, or LUMIVANE_SKIP_WINDOWS=1 to skip the Windows builds)"

# unpack_qt <arch> <build dir>: prints the unpacked Qt's folder.
unpack_qt() {
  name=qt5.15.8-static-$1-w64-mingw32
  if [ ! -f "$2/$name/lib/cmake/Qt5/Qt5Config.cmake" ]; then
    mkdir -p "$2"
    tar -xJf "$qt_dir/$name.tar.xz" -C "$2"
  fi
  echo "$root/$2/$name"
}

# configure <arch> <build dir> <tests ON|OFF> [more cmake arguments]
configure() {
  arch=$1 dir=$2 tests=$3
  shift 3
  qt=$(unpack_qt "$arch" "$dir")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DLUMIVANE_BUILD_TESTS="$tests" "$@"
}
