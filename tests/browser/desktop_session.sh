#!/usr/bin/env bash
# The real brevand under a window manager (openbox) on a virtual X server of
# 1280 x 900. At 150% scaling its whole frame lies on the screen. At 100%,
# started with a database on the command line, it maximises to the screen's
# width, Ctrl+C in the grid then puts the first record's line on the
# clipboard, and Ctrl+O shows the file dialog with Qt's Chinese title. Every
# box the program shows is wide enough for openbox to show its whole title, at
# 100% scaling and, for the narrowest box, at 150% and 200%.
set -euo pipefail
brevand=${1:?path of the brevand executable}
norrith=${2:?path of the norrith tool}
title_text_width=${3:?path of the title_text_width tool}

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
run=$!
pids+=("$run")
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
echo "file dialog titled 打开"
kill "$run"
wait "$run" 2>/dev/null || true

# 3. Each box's frame is at least as wide as its title needs: the title's
# text in openbox's title font (the default theme's, sans 8 bold) and, beside
# it, the icon, the three buttons and the padding. A box 121 wide showed
# "抱歉" as "...", one 151 wide showed it whole: 128 pixels of room is more
# than enough.
title_room=128
box=
find_box() {
  box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [ -n "$box" ] && xprop -id "$box" _NET_FRAME_EXTENTS | grep -q '='
}
# Waits for the box titled $1 from the program $2, checks its frame against
# its title and closes it with its OK button.
check_box() {
  local title=$1 program=$2 what=$3 info width l r t b frame needed
  wait_for find_box "$title" || fail "no box titled $title ($what): $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  info=$(xwininfo -id "$box")
  width=$(awk '/^  Width:/ {print $2}' <<<"$info")
  read -r l r t b < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  frame=$((l + width + r))
  needed=$(($(QT_QPA_PLATFORM=offscreen "$title_text_width" sans 8 "$title" 2>/dev/null) + title_room))
  [ "$frame" -ge "$needed" ] || fail "box $title ($what): frame $frame wide, its title needs $needed"
  echo "box $title ($what): frame $frame wide, title needs $needed"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  wait_for bash -c "! xdotool search --onlyvisible --name '^$title\$' >/dev/null 2>&1" || fail "box $title stayed"
}
start() {
  "$@" &
  run=$!
  pids+=("$run")
}
stop() {
  kill "$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
}

printf 'not a database' >"$work/broken.dat"
start "$brevand" "$work/broken.dat"
check_box 抱歉 "$run" "not a database"
stop
start "$brevand" "$work/missing.dat"
check_box Brevand "$run" "error report"
stop

# The search boxes, typed as a user would: from the grid, Tab to the search
# kind and the search text, Tab to the search button and Enter.
search() {
  local kind=$1 text=$2
  wait_for find_window || fail "no window for the search"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers Tab
  [ "$kind" = area ] && xdotool key --clearmodifiers Down
  xdotool key --clearmodifiers Tab
  xdotool type --clearmodifiers "$text"
  xdotool key --clearmodifiers Tab Return
}
start "$brevand" "$work/test.dat"
search area zzz
check_box 抱歉 "$run" "no more matches"
stop
for scale in 1 1.5 2; do
  QT_SCALE_FACTOR=$scale start "$brevand" "$work/test.dat"
  search address 1.2.3
  check_box 抱歉 "$run" "invalid address at ${scale}x"
  stop
done

echo "PASS: fits the screen at 150%, maximises under openbox, Ctrl+C copies the first record, Qt's texts in Chinese, every box wide enough for its title"
