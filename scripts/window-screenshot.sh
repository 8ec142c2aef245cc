#!/usr/bin/env bash
# Starts a program on a virtual X server, waits until its main window shows,
# and saves a picture of that window as a PNG.
#
#   window-screenshot.sh OUTPUT.png PROGRAM [ARGUMENTS...]
#
# The window is the program's largest viewable top-level window, found by
# its X class, which Qt takes from the executable's name (or
# SCREENSHOT_WINDOW_CLASS, for a program started through another). Needs xvfb-run,
# xwininfo (x11-utils) and scrot.
set -euo pipefail
out=${1:?usage: window-screenshot.sh OUTPUT.png PROGRAM [ARGUMENTS...]}
program=${2:?usage: window-screenshot.sh OUTPUT.png PROGRAM [ARGUMENTS...]}
shift 2
settle=${SCREENSHOT_SETTLE_SECONDS:-2}

# A program that ends before its window shows is shown with its output and
# started once more, on a new server: on a loaded machine a start has been
# seen to end so once, and not again.
if [ -z "${SCREENSHOT_ON_XVFB:-}" ]; then
  export SCREENSHOT_ON_XVFB=1
  status=0
  xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$out" "$program" "$@" || status=$?
  if [ "$status" -eq 3 ]; then
    echo "window-screenshot: starting $(basename "$program") once more" >&2
    status=0
    xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$out" "$program" "$@" || status=$?
  fi
  exit "$status"
fi

unset QT_QPA_PLATFORM
log=$(mktemp)
"$program" "$@" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

class=${SCREENSHOT_WINDOW_CLASS:-$(basename "$program")}
geometry=
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    echo "window-screenshot: $class ended before its window showed (exit status $status); its output:" >&2
    tail -n 20 "$log" >&2
    exit 3
  fi
  # Lines like: 0x400007 "title": ("brevand" "brevand")  818x475+0+0  +0+0
  for id in $(xwininfo -root -children 2>/dev/null | grep -F "(\"$class\" " | awk '{ print $1 }'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    width=$(awk '/^  Width:/ { print $2 }' <<<"$info")
    height=$(awk '/^  Height:/ { print $2 }' <<<"$info")
    x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
    if [ "$width" -gt 100 ] && [ "$height" -gt 100 ]; then geometry="$x,$y,$width,$height"; fi
  done
  [ -n "$geometry" ] && break
  sleep 0.1
done
[ -n "$geometry" ] || { echo "window-screenshot: no window of $class showed" >&2; exit 1; }

# Time to load and paint what the program opened at start.
sleep "$settle"
mkdir -p "$(dirname "$out")"
rm -f "$out"
scrot --autoselect "$geometry" "$out"
