#!/usr/bin/env bash
# Start-up time of brevand with a database on its command line against a
# minimal Qt Widgets program that shows an empty QMainWindow, both built in the
# same tree and timed in turns on the same virtual X server (Xvfb, no window
# manager) from process start to the first pixels their window shows. Prints
# each one's median and the ratio of the medians, the goal being at most 1.2,
# and the ratio of the fastest starts, which other work on the machine
# disturbs least. A third program, the same empty QMainWindow at brevand's
# window size, shows how much of the difference is the size alone.
#
#   bash bench/gui/startup.sh [BUILD_DIR] [DATABASE]
#
# BUILD_DIR (default build-release) is configured with -DBREVAND_BENCHMARKS=ON;
# the script builds the three programs it needs there. DATABASE defaults to
# BUILD_DIR/sample.dat, made by scripts/make-sample.sh when missing. ROUNDS
# (default 21) is how many times each program starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
database=${2:-$build/sample.dat}
rounds=${ROUNDS:-21}

if [ -z "${BREVAND_ON_XVFB:-}" ]; then
  cmake --build "$build" --target brevand startup_minimal_window first_paint norrith_cli >/dev/null
  [ -f "$database" ] || NORRITH="$build/tools/cli/norrith" bash "$root/scripts/make-sample.sh" "$database"
  export BREVAND_ON_XVFB=1
  exec xvfb-run -a -s '-screen 0 1280x900x24' bash "$0" "$build" "$database"
fi

unset QT_QPA_PLATFORM QT_SCALE_FACTOR
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
brevand=$build/browser/brevand
minimal=$build/bench/gui/startup_minimal_window
first_paint=$build/bench/gui/first_paint

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One start of each first, untimed, so that both find their files in the
# page cache.
brevand_size=$("$first_paint" "$brevand" "$database" | awk '{print $2}')
"$first_paint" "$minimal" >/dev/null
"$first_paint" "$minimal" "$brevand_size" >/dev/null

# Milliseconds to the first paint, without the window's size.
paint_ms() { "$first_paint" "$@" | awk '{print $1}'; }

brevand_times=()
minimal_times=()
sized_times=()
for _ in $(seq 1 "$rounds"); do
  brevand_times+=("$(paint_ms "$brevand" "$database")")
  minimal_times+=("$(paint_ms "$minimal")")
  sized_times+=("$(paint_ms "$minimal" "$brevand_size")")
done

brevand_ms=$(printf '%s\n' "${brevand_times[@]}" | median)
minimal_ms=$(printf '%s\n' "${minimal_times[@]}" | median)
sized_ms=$(printf '%s\n' "${sized_times[@]}" | median)
echo "brevand $(basename "$database") ($brevand_size): median ${brevand_ms} ms  (${brevand_times[*]})"
echo "minimal QMainWindow: median ${minimal_ms} ms  (${minimal_times[*]})"
echo "minimal QMainWindow at $brevand_size: median ${sized_ms} ms  (${sized_times[*]})"
brevand_best=$(printf '%s\n' "${brevand_times[@]}" | sort -n | head -n1)
minimal_best=$(printf '%s\n' "${minimal_times[@]}" | sort -n | head -n1)
awk -v b="$brevand_ms" -v m="$minimal_ms" 'BEGIN {printf "ratio: %.2f (goal: at most 1.20)\n", b / m}'
awk -v b="$brevand_best" -v m="$minimal_best" 'BEGIN {printf "ratio of the fastest starts: %.2f (%s ms against %s ms)\n", b / m, b, m}'
awk -v b="$brevand_ms" -v m="$sized_ms" -v s="$brevand_size" \
  'BEGIN {printf "ratio to the empty window of the same size (%s): %.2f\n", s, b / m}'
