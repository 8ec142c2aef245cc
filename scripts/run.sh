#!/usr/bin/env bash
# Installs what is missing, builds what Brevand needs (no tests, no
# benchmarks) in build-run/, makes a sample database and starts Brevand on
# it. Without a display it shows instead what the program does: the
# sample's summary, a few lookups and a picture of the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build-run
bash scripts/setup.sh
source scripts/compiler-cache.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBREVAND_TESTS=OFF -DBREVAND_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target brevand norrith_cli

sample=$build/sample.dat
bash scripts/make-sample.sh "$sample"
brevand=$build/browser/brevand
norrith=$build/tools/cli/norrith

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting Brevand on $root/$sample."
  exec "$brevand" "$sample"
fi

echo
echo "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so Brevand's"
echo "window cannot be shown here. What it does, seen through the norrith tool:"
echo
echo "\$ norrith info $sample"
"$norrith" info "$sample"
addresses=(1.2.3.4 10.1.2.3 127.0.0.1 192.0.2.1 203.0.113.9)
echo
echo "\$ norrith lookup $sample ${addresses[*]}"
"$norrith" lookup "$sample" "${addresses[@]}" || true

shot=$build/brevand-window.png
echo
echo "Taking a picture of the window with the sample open, on a virtual X server..."
bash scripts/window-screenshot.sh "$shot" "$brevand" "$sample"
echo "The window: $root/$shot"
echo
echo "To start Brevand on a desktop (a graphical session, or ssh -X):"
echo "  $root/$brevand $root/$sample"
echo "or run this script there: bash scripts/run.sh"
