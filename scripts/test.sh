#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

echo "== build and test (RelWithDebInfo, benchmarks built too)"
BUILD_DIR=build bash scripts/build.sh -DBREVAND_BENCHMARKS=ON
ctest --test-dir build --output-on-failure -j2

echo "== library tests under AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-sanitize BUILD_TYPE=Debug bash scripts/build.sh -DBREVAND_LIBRARY_ONLY=ON -DBREVAND_SANITIZE=ON
ctest --test-dir build-sanitize --output-on-failure -j2

# Only the thread tests: ThreadSanitizer slows everything it runs severalfold.
echo "== handle thread tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBREVAND_LIBRARY_ONLY=ON -DBREVAND_TSAN=ON >/dev/null
cmake --build build-tsan --target library_thread_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/library/library_thread_tests

# test-readme.sh makes the Debian packages that test-install.sh checks.
for extra in scripts/test-fuzz.sh scripts/test-windows.sh scripts/test-readme.sh scripts/test-install.sh; do
  if [ -f "$extra" ]; then
    echo "== $extra"
    bash "$extra"
  fi
done
echo "== all tests passed"
