#!/usr/bin/env bash
# The real brevand under a window manager (openbox) on a virtual X server of
# 1280 x 900. At 150% scaling its whole frame lies on the screen. At 100%,
# started with a database on the command line, it maximises to the screen's
# width, Ctrl+C in the grid then puts the first record's line on the
# clipboard, and Ctrl+O shows the file dialog with Qt's Chinese title.
set -euo pipefail
brevand=${1:?path of the brevand executable}
norrith=${2:?path of the norrith tool}

if [ -z "${BREVAND_ON_XVFB:-}" ]; then
  export BREVAND_ON_XVFB=1
  exec xvfb-run -a -s '-screen 0 1280x900x24' bash "$0" "$@"
fi

unset QT_QPA_PLATFORM QT_SCALE_FACTOR
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Polls a command for up to 10 s.
wait_for() {
  for _ in $(seq 1 100); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"

printf '1.0.0.0\t1.0.0.255\t示例区域\t示例网络\n1.0.1.0\t1.0.1.255\t另一区域\texample.net\n' |
  "$norrith" make - "$work/test.dat"
first_line=$(printf '1.0.0.0 - 1.0.0.255\t示例区域\t示例网络')

title='Brevand(诺瑞思工作室)'
window=
find_window() {
  window=$(xdotool search --onlyvisible --name "^${title//(/\\(}" 2>/dev/null | head -n1 || true)
  window=${window:-}
  [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '='
}

# Left, top, right and bottom of the window's frame, from the client's
# place and the frame's extents.
frame_of() {
  local info x y w h l r t b
  info=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^  Width:/ {print $2}' <<<"$info")
  h=$(awk '/^  Height:/ {print $2}' <<<"$info")
  read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}

# 1. At 150% scaling the frame fits the screen.
QT_SCALE_FACTOR=1.5 "$brevand" &
scaled=$!
pids+=("$scaled")
wait_for find_window || fail "no window at 150%"
frame_fits() {
  local left top right bottom
  read -r left top right bottom < <(frame_of)
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le 1280 ] && [ "$bottom" -le 900 ]
}
wait_for frame_fits || fail "frame at 150% reaches past 1280 x 900: $(frame_of)"
echo "150%: frame $(frame_of) inside 1280 x 900"
kill "$scaled"
wait "$scaled" 2>/dev/null || true
wait_for bash -c '! xdotool search --onlyvisible --name Brevand >/dev/null 2>&1' || fail "window stayed"

# 2. At 100%, with a database on the command line: maximise, then Ctrl+C.
"$brevand" "$work/test.dat" &
pids+=($!)
wait_for find_window || fail "no window at 100%"
width() { xwininfo -id "$window" | awk '/^  Width:/ {print $2}'; }
[ "$(width)" -eq 818 ] || fail "first width $(width), expected 818"
xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE_HORZ ||
  fail "openbox offers no maximising: $(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"

wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
wide() { [ "$(width)" -gt 1200 ]; }
wait_for wide || fail "width $(width) after maximising"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ || fail "not maximised"
echo "maximised: width $(width)"

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+c
copied() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)" = "$first_line" ]; }
wait_for copied || fail "clipboard holds '$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)'"
echo "copied: $first_line"

# Qt's own texts are Chinese: the file dialog's title is Qt's "Open".
xdotool key --clearmodifiers ctrl+o
dialog_up() { xdotool search --onlyvisible --name '^打开$' >/dev/null 2>&1; }
wait_for dialog_up || fail "no file dialog titled 打开: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
echo "PASS: fits the screen at 150%, maximises under openbox, Ctrl+C copies the first record, Qt's texts in Chinese"
