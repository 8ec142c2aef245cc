#!/usr/bin/env bash
# Cross-builds Norrith.dll, the writer and the library tests for Windows with
# Debian's mingw-w64: build-win32/ (i686) and build-win64/ (x86_64), or only
# the ones named: build-windows.sh [32] [64]. Programs and DLLs land in bin/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${BUILD_TYPE:-RelWithDebInfo}

# Debian ships GoogleTest only as sources for other targets: build it with
# the cross compiler once and install it inside the build folder.
build_googletest() {
  local toolchain=$1 build=$2
  if [ -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then return; fi
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
    -DCMAKE_INSTALL_PREFIX="$build/googletest" >/dev/null
  cmake --build "$build/googletest-build" --target install >/dev/null
}

build_one() {
  local arch=$1 build=$2
  local toolchain=$root/cmake/mingw-$arch.cmake
  build_googletest "$toolchain" "$build"
  # The tests are listed when ctest runs, not at build time, so the 32-bit
  # build, whose programs cannot run here, builds too.
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
    -DBREVAND_LIBRARY_ONLY=ON \
    -DCMAKE_FIND_ROOT_PATH="$build/googletest" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
  cmake --build "$build"
}

# The 32-bit programs load the shared C++ runtime: ship it beside them.
ship_i686_runtime() {
  local bin=$1/bin dll
  for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
    local path
    path=$(i686-w64-mingw32-g++-posix -print-file-name="$dll")
    if [ ! -f "$path" ]; then
      echo "build-windows.sh: $dll of the i686 cross compiler not found" >&2
      exit 1
    fi
    cp -u "$path" "$bin/"
  done
}

targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(32 64)
for target in "${targets[@]}"; do
  case $target in
    32) echo "== Windows 32-bit build (build-win32)"
        build_one i686 "$root/build-win32"
        ship_i686_runtime "$root/build-win32" ;;
    64) echo "== Windows 64-bit build (build-win64)"
        build_one x86_64 "$root/build-win64" ;;
    *) echo "usage: build-windows.sh [32] [64]" >&2; exit 2 ;;
  esac
done
