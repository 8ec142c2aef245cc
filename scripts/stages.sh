# Sourced by scripts/test.sh: stages that are timed and named, and lanes of
# stages that run in the background.
#
#   stage NAME SCRIPT     runs SCRIPT in bash -euo pipefail, from the root
#   start_lane NAME FUNC  runs FUNC, a function of stages, in the background,
#                         its output to a log
#   check_lanes           fails if a lane has failed
#   finish_lanes          waits for the lanes, shows their logs and prints
#                         every stage's time; fails if a lane failed
#
# Every stage is a process of its own, so that set -e holds inside it; a
# failed stage ends its lane, and the test command with it.

stage_dir=$(mktemp -d)
lane_pids=()
lane_names=()
lane_status=()  # the exit status of a lane once it has been waited for
trap 'stop_lanes; rm -rf "$stage_dir"' EXIT

stage() {
  local name=$1 script=$2 start=$SECONDS status=0
  echo "== $name"
  bash -euo pipefail -c "$script" || status=$?
  printf '%s\t%s\t%s\n' "$((SECONDS - start))" "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" \
    "$name" >>"$stage_dir/times.${BREVAND_LANE:-main}"
  if [ "$status" -ne 0 ]; then
    echo "== FAILED: $name" >&2
    return "$status"
  fi
}

start_lane() {
  local name=$1 function=$2
  # Job control gives the lane a process group of its own, so that stopping
  # it stops the builds and tests it started.
  set -m
  ( BREVAND_LANE=$name; set -e; "$function" ) >"$stage_dir/lane.$name.log" 2>&1 &
  lane_pids+=("$!")
  set +m
  lane_names+=("$name")
  echo "== the $name lane runs in the background (its output follows the main lane's)"
}

# Between the main lane's stages: a lane that has failed ends the test
# command at once.
check_lanes() {
  local i status
  for i in "${!lane_pids[@]}"; do
    [ -z "${lane_status[$i]:-}" ] || continue
    kill -0 "${lane_pids[$i]}" 2>/dev/null && continue
    wait_lane "$i"
    status=${lane_status[$i]}
    if [ "$status" -ne 0 ]; then
      echo "== FAILED: the ${lane_names[$i]} lane; its output:" >&2
      cat "$stage_dir/lane.${lane_names[$i]}.log"
      return 1
    fi
  done
}

print_times() {
  local file
  echo "== time of each stage (s)"
  for file in "$stage_dir"/times.*; do
    [ -f "$file" ] || continue
    echo "   ${file##*/times.} lane:"
    sed 's/^/     /' "$file"
  done
  echo "   all: $SECONDS s"
}

wait_lane() {
  local status=0
  wait "${lane_pids[$1]}" || status=$?
  lane_status[$1]=$status
}

finish_lanes() {
  local i status failed=0
  for i in "${!lane_pids[@]}"; do
    [ -n "${lane_status[$i]:-}" ] || wait_lane "$i"
    status=${lane_status[$i]}
    echo "== the ${lane_names[$i]} lane's output"
    cat "$stage_dir/lane.${lane_names[$i]}.log"
    if [ "$status" -ne 0 ]; then
      echo "== FAILED: the ${lane_names[$i]} lane" >&2
      failed=1
    fi
  done
  lane_pids=()
  print_times
  return "$failed"
}

# On a failure of the main lane: the other lanes are stopped, their output
# so far shown, and the times printed.
stop_lanes() {
  local status=$? i
  if [ "${#lane_pids[@]}" -gt 0 ]; then
    for i in "${!lane_pids[@]}"; do
      [ -z "${lane_status[$i]:-}" ] || continue
      kill -- -"${lane_pids[$i]}" 2>/dev/null || kill "${lane_pids[$i]}" 2>/dev/null || true
      wait "${lane_pids[$i]}" 2>/dev/null || true
      echo "== the ${lane_names[$i]} lane's output until it was stopped"
      cat "$stage_dir/lane.${lane_names[$i]}.log"
    done
    print_times
  fi
  return "$status"
}
