#!/usr/bin/env bash
# Starts the real brevand on a virtual X server and checks that its main window
# maps with the program's title, its stored size (818 wide; 451 below the menu
# bar) as its smallest, and the application icon.
set -euo pipefail
brevand=${1:?path of the brevand executable}

if [ -z "${BREVAND_ON_XVFB:-}" ]; then
  export BREVAND_ON_XVFB=1
  exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi

unset QT_QPA_PLATFORM
"$brevand" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

title='Brevand(诺瑞思工作室)'
id=
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: brevand exited before its window mapped"
    exit 1
  fi
  id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1 || true)
  if [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
    break
  fi
  id=
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "FAIL: no viewable window titled $title"
  xwininfo -root -tree || true
  exit 1
fi

info=$(xwininfo -id "$id")
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")
echo "window $id: ${width}x${height}"
if [ "$width" -ne 818 ]; then
  echo "FAIL: width $width, expected 818"
  exit 1
fi
# The menu bar sits above the 451-pixel client area; it is one line of text.
menu=$((height - 451))
if [ "$menu" -lt 12 ] || [ "$menu" -gt 40 ]; then
  echo "FAIL: height $height leaves $menu pixels for the menu bar"
  exit 1
fi
# Never smaller than the first size, and no maximum, so that window managers
# offer maximising.
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
grep -q "minimum size: 818 by $height" <<<"$hints" || { echo "FAIL: $hints"; exit 1; }
if grep -q "maximum size" <<<"$hints"; then echo "FAIL: $hints"; exit 1; fi
# The application icon, in its two sizes: set once the window has first
# painted, which a loaded machine may take as long as the mapping to reach.
icons=
for _ in $(seq 1 300); do
  icons=$(xprop -id "$id" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' || true)
  if grep -q 'Icon (32 x 32)' <<<"$icons" && grep -q 'Icon (16 x 16)' <<<"$icons"; then break; fi
  sleep 0.1
done
grep -q 'Icon (32 x 32)' <<<"$icons" || { echo "FAIL: no 32 x 32 icon"; exit 1; }
grep -q 'Icon (16 x 16)' <<<"$icons" || { echo "FAIL: no 16 x 16 icon"; exit 1; }
echo "PASS: the main window maps with its title, size limits and icon"
