#!/usr/bin/env bash
# Brevand.exe under wine64 against brevand on Linux, on the same virtual X
# server (Xvfb, no window manager), in turns:
#   - start to first frame: milliseconds from process start to the first
#     pixels of its window with the sample open (bench/gui/first_paint);
#   - memory the open database adds: the process's resident memory a few
#     seconds after start with the sample, less that without a database.
# Prints the medians of each and their ratios. A benchmark, not a goal: wine
# adds costs of its own. Its server and background services are started
# once beforehand and kept running, as Windows' own are.
#
#   bash bench/windows/wine_startup.sh [LINUX_BUILD] [WINDOWS_BUILD]
#
# LINUX_BUILD (default build-release) is configured with
# -DBREVAND_BENCHMARKS=ON; WINDOWS_BUILD (default build-win64) is built by
# scripts/build-windows.sh 64. ROUNDS (default 11) starts of each;
# SETTLE_SECONDS (default 4) before the memory is read.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "${1:-$root/build-release}" && pwd)
windows=$(cd "${2:-$root/build-win64}" && pwd)
rounds=${ROUNDS:-11}
settle=${SETTLE_SECONDS:-4}
database=$windows/sample.dat

if [ -z "${BREVAND_ON_XVFB:-}" ]; then
  cmake --build "$linux" --target brevand first_paint norrith_cli >/dev/null
  NORRITH="$linux/tools/cli/norrith" bash "$root/scripts/make-sample.sh" "$database" >/dev/null
  export BREVAND_ON_XVFB=1
  exec xvfb-run -a -s '-screen 0 1280x900x24' bash "$0" "$linux" "$windows"
fi

unset QT_QPA_PLATFORM QT_SCALE_FACTOR
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
export WINEPREFIX=$windows/wine-prefix-x11 WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$root/cmake/wine64-run.sh" cmd.exe /c exit >/dev/null 2>&1  # the prefix
/usr/lib/wine/wineserver64 -w
/usr/lib/wine/wineserver64 -p
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
/usr/lib/wine/wine64 cmd.exe /c exit >/dev/null 2>&1  # the services, on this display

brevand=$linux/browser/brevand
exe=$windows/bin/Brevand.exe
first_paint=$linux/bench/gui/first_paint
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
paint_ms() { "$first_paint" "$@" | awk '{print $1}'; }

# Resident kilobytes of a program $settle seconds after its start.
rss_kb() {
  "$@" >/dev/null 2>&1 &
  local pid=$! kb
  sleep "$settle"
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$kb"
}

# One untimed start of each: files in the page cache.
paint_ms "$brevand" "$database" >/dev/null
paint_ms /usr/lib/wine/wine64 "$exe" "$database" >/dev/null

linux_ms=() wine_ms=() linux_added=() wine_added=()
for _ in $(seq 1 "$rounds"); do
  linux_ms+=("$(paint_ms "$brevand" "$database")")
  wine_ms+=("$(paint_ms /usr/lib/wine/wine64 "$exe" "$database")")
done
for _ in $(seq 1 $(((rounds + 1) / 2))); do
  linux_added+=($(($(rss_kb "$brevand" "$database") - $(rss_kb "$brevand"))))
  wine_added+=($(($(rss_kb /usr/lib/wine/wine64 "$exe" "$database") - $(rss_kb /usr/lib/wine/wine64 "$exe"))))
done

l=$(printf '%s\n' "${linux_ms[@]}" | median)
w=$(printf '%s\n' "${wine_ms[@]}" | median)
lm=$(printf '%s\n' "${linux_added[@]}" | median)
wm=$(printf '%s\n' "${wine_added[@]}" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sample: $database ($(stat -c %s "$database") bytes)"
printf 'start to first frame, median of %d: Linux %s ms, wine64 %s ms, ratio %.2f\n' "$rounds" "$l" "$w" "$(echo "$w / $l" | bc -l)"
printf 'memory the open database adds, median of %d: Linux %s KiB, wine64 %s KiB, ratio %.2f\n' \
  "${#linux_added[@]}" "$lm" "$wm" "$(echo "$wm / $lm" | bc -l)"
