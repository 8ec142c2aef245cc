#!/usr/bin/env bash
# Cross-builds for Windows with Debian's mingw-w64: Norrith.dll and
# Brevand.exe, with the library's and the window's tests on x86_64, whose
# programs run here under wine64; i686 programs cannot run on this machine,
# so build-win32/ holds only what is checked there, the DLL and the program.
# build-win32/ (i686) and build-win64/ (x86_64), or only the ones named:
# build-windows.sh [32] [64]. Programs and DLLs land in bin/.
#
# Brevand.exe links the static Qt of ../shared/toolchains/qt6-mingw64 (and
# qt6-mingw32), found beside the checkout; the i686 build goes without the
# program where its Qt is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${BUILD_TYPE:-RelWithDebInfo}

# The Qt tree for one architecture: beside the checkout (where CI puts its
# copy of shared/), else on this machine's shared folder.
qt_tree() {
  local name=$1 base
  for base in "$root/../shared/toolchains" /work/shared/toolchains; do
    if [ -f "$base/$name/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
      (cd "$base/$name" && pwd)
      return
    fi
  done
}

# Debian ships GoogleTest only as sources for other targets: build it with
# the cross compiler once and install it inside the build folder, at -O1
# like the tests' own code: its speed does not matter, its compile time does.
build_googletest() {
  local toolchain=$1 build=$2
  if [ -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then return; fi
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
    -DCMAKE_INSTALL_PREFIX="$build/googletest" >/dev/null
  cmake --build "$build/googletest-build" --target install >/dev/null
}

build_one() {
  local arch=$1 build=$2 qt=$3 tests=$4
  local toolchain=$root/cmake/mingw-$arch.cmake
  local options=(-DCMAKE_BUILD_TYPE="$build_type" -DBREVAND_TESTS="$tests") first=$toolchain
  if [ "$tests" = ON ]; then
    build_googletest "$toolchain" "$build"
    options+=(-DCMAKE_FIND_ROOT_PATH="$build/googletest")
  fi
  if [ -n "$qt" ]; then
    first=$qt/lib/cmake/Qt6/qt.toolchain.cmake
    options+=(-DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr
              -DBREVAND_LIBRARY_ONLY=OFF)
  else
    options+=(-DBREVAND_LIBRARY_ONLY=ON)
  fi
  options+=(-DCMAKE_TOOLCHAIN_FILE="$first")
  # A toolchain is read on the first configure only: a folder configured
  # with another one, or before a toolchain file changed, starts afresh.
  local cache=$build/CMakeCache.txt
  if [ -f "$cache" ]; then
    local stale=no file
    grep -qE "^CMAKE_TOOLCHAIN_FILE:[A-Z]+=$first\$" "$cache" || stale=yes
    for file in "$root"/cmake/mingw-*.cmake; do [ "$file" -nt "$cache" ] && stale=yes; done
    [ "$stale" = no ] || rm -rf "$cache" "$build/CMakeFiles"
  fi
  # The tests are listed when ctest runs, under wine, not at build time.
  cmake -S "$root" -B "$build" -G Ninja "${options[@]}" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
  cmake --build "$build"
}

targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(32 64)
for target in "${targets[@]}"; do
  case $target in
    32) echo "== Windows 32-bit build (build-win32)"
        qt=$(qt_tree qt6-mingw32)
        [ -n "$qt" ] || echo "build-windows.sh: no Qt for i686 (qt6-mingw32) found: building without Brevand.exe"
        build_one i686 "$root/build-win32" "$qt" OFF ;;
    64) echo "== Windows 64-bit build (build-win64)"
        qt=$(qt_tree qt6-mingw64)
        if [ -z "$qt" ]; then
          echo "build-windows.sh: no Qt for x86_64 found in $root/../shared/toolchains/qt6-mingw64" >&2
          exit 1
        fi
        build_one x86_64 "$root/build-win64" "$qt" ON ;;
    *) echo "usage: build-windows.sh [32] [64]" >&2; exit 2 ;;
  esac
done
