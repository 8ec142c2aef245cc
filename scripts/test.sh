#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then
# prints how long each stage took.
#
# Three lanes run side by side, so that one lane's single-threaded stretches
# (a test waiting on an X server, the fuzzer, wine, lintian) leave the others
# a core, and no lane is left alone at the end with its stages in a row:
#   main:    the Release build of the README (build-release/), its tests and
#            the rest of the README's blocks, then the install and packages;
#   sanitizers:      the library and the tool under AddressSanitizer and
#                    UndefinedBehaviorSanitizer, the thread tests under
#                    ThreadSanitizer;
#   windows-fuzzing: the Windows builds and their tests under wine, then the
#                    fuzzers (the library's, norrithd's requests).
# The other lanes' output goes to logs, shown whole once the main lane is
# done, or as soon as the main lane sees that one failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export root
source scripts/stages.sh

stage setup 'bash scripts/setup.sh'
source scripts/compiler-cache.sh
# The README's ctest commands run with these too.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2} CTEST_OUTPUT_ON_FAILURE=1
# Each lane's builds run as many compilers as there are cores, not ninja's
# two more: three lanes at once keep the cores busy anyway, and compilers
# beyond that only take turns, which costs time of its own.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

sanitizers_lane() {
  # Debug keeps the assertions; the library and the tool at -O1, which the
  # sanitizers' makers advise and which runs the tests faster than -O0 (the
  # tests' own code stays at -O0: tests/CMakeLists.txt).
  stage 'library and tool under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)' \
    'BUILD_DIR=build-sanitize BUILD_TYPE=Debug bash scripts/build.sh -DBREVAND_LIBRARY_ONLY=ON -DBREVAND_SANITIZE=ON \
       "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
     ctest --test-dir build-sanitize'
  # Only the thread tests: ThreadSanitizer slows everything it runs severalfold.
  stage 'handle thread tests under ThreadSanitizer (build-tsan/)' \
    'cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVAND_LIBRARY_ONLY=ON -DBREVAND_TSAN=ON >/dev/null
     cmake --build build-tsan --target library_thread_tests
     TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/library/library_thread_tests'
}
windows_fuzzing_lane() {
  stage 'Windows builds, exports and tests under wine64 (build-win32/, build-win64/)' 'bash scripts/test-windows.sh'
  stage 'fuzzing (build-fuzz/)' 'bash scripts/test-fuzz.sh'
  stage "fuzzing norrithd's requests (build-fuzz/)" 'bash scripts/test-fuzz-server.sh'
}
start_lane sanitizers sanitizers_lane
start_lane windows-fuzzing windows_fuzzing_lane

# The README's build block configures build-release/ as here, so that it
# finds everything built and goes on to its tests.
stage 'Release build with benchmarks (build-release/)' \
  'cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVAND_BENCHMARKS=ON >/dev/null
   cmake --build build-release'
# Runs build-release/'s tests and makes the Debian packages that
# test-install.sh checks.
check_lanes
stage "the README's blocks as written" 'bash scripts/test-readme.sh'
check_lanes
stage 'the run command, the install and the packages' 'bash scripts/test-install.sh'

finish_lanes
echo "== all tests passed"
