#!/usr/bin/env bash
# Cross-builds Norrith.dll, the library tests and Brevand.exe for 32- and
# 64-bit Windows, checks the DLLs' exports and the program's imports, and runs
# the 64-bit library tests, those of the handle functions included, and the
# window's QtTest classes (one program, tests/windows/) under wine64.
# 32-bit programs cannot run here: this machine's kernel has no 32-bit support.
# Needs the packages of scripts/windows-packages.txt (scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Release: nobody reads the debugging data of these builds here, and it is
# a third of what they cost to compile.
BUILD_TYPE=${BUILD_TYPE:-Release} bash scripts/build-windows.sh 32 64
bash scripts/check-exports.sh build-win32 build-win64

echo "== library and window tests under wine64 (build-win64)"
export WINEPREFIX=$root/build-win64/wine-prefix
wineserver=/usr/lib/wine/wineserver64
# One wine server and its background services for all the tests. Started
# here, away from ctest, the services hold no test's output open (ctest would
# wait for them), and no test pays for starting them.
cmake/wine64-run.sh cmd.exe /c exit >/dev/null 2>&1  # creates the prefix on the first run
"$wineserver" -w
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
cmake/wine64-run.sh cmd.exe /c exit >/dev/null 2>&1
# A second try for a test that fails: under load, wine has been seen to end
# a program before its first line of output, which no native run does (the
# same tests run natively without a second try).
ctest --test-dir build-win64 --output-on-failure -j2 --repeat until-pass:2

# The handle functions are Windows exports too: their tests, threads among
# them (mingw's posix thread model), must be part of what ran.
listed=$(ctest --test-dir build-win64 -N -R '^Handle')
for suite in Handle HandleThreads; do
  if ! grep -q "^ *Test *#[0-9]*: $suite" <<<"$listed"; then
    echo "test-windows: no $suite tests in the Windows build" >&2
    exit 1
  fi
done
echo "test-windows: $(grep -c '^ *Test *#' <<<"$listed") handle tests ran under wine64"

# The window's tests ran too: the address control, the grid, search and
# lookup, open and copy at least.
listed=$(ctest --test-dir build-win64 -N -R '^windows\.')
for class in AddressTextTest FieldRulesTest KeyboardTest LayoutTest TStringGridTest GridTest SearchTest OpenCopyTest; do
  if ! grep -q "^ *Test *#[0-9]*: windows\.$class\$" <<<"$listed"; then
    echo "test-windows: no windows.$class test in the Windows build" >&2
    exit 1
  fi
done
echo "test-windows: $(grep -c '^ *Test *#' <<<"$listed") QtTest classes of the window ran under wine64"
