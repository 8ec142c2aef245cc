#!/usr/bin/env bash
# norrithd's database replaced under load, and every answer checked. Two
# releases of one database differ only in the release that ends every Org;
# the file is replaced REPLACEMENTS times (default 10), alternating them,
# once by renaming a new file into place, which norrithd sees itself, and
# once by replacing it where norrithd does not watch (a symbolic link's
# target) and sending SIGHUP. Meanwhile wrk (64 connections) asks for
# addresses that a record holds and, every tenth request, for one batch of
# 1,000 addresses (reload.lua).
#
#   bash bench/server/reload.sh [BUILD_DIR]
#
# A failed response is one that is not a 200 (a 404 only within a batch, in
# the places of addresses that no record holds), or a connection error. Every
# batch must come from one release and equal the answer checked before the
# load (reload_fixture.py). /metrics must count one reload per replacement,
# and no failed one. Prints each way's counts and how long each new release
# took to be served; exits 1 on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
replacements=${REPLACEMENTS:-10}
connections=64
# A new release every second, from the second second on; the load ends two
# seconds after the last.
seconds=$((replacements + 3))
life=$((2 * seconds + 120))
source "$root/bench/server/common.sh"
need_norrithd

make_database r1
make_database r2
report_load_average

# The release that norrithd says it serves.
serving() { curl -s "$norrithd_url/v1/database" | grep -o '@r[12]"' | tr -d '@"' | head -n1 || true; }

# wait_for_release RELEASE: milliseconds until norrithd serves it, 5 s at most.
wait_for_release() {
  local start=$EPOCHREALTIME
  while [ "$(serving)" != "$1" ]; do
    awk -v s="$start" -v n="$EPOCHREALTIME" 'BEGIN {exit !(n - s > 5)}' && { echo "never"; return 0; }
    sleep 0.02
  done
  awk -v s="$start" -v n="$EPOCHREALTIME" 'BEGIN {printf "%.0f", (n - s) * 1000}'
}

# metric NAME: its value in norrithd's /metrics.
metric() { curl -s "$norrithd_url/metrics" | awk -v name="$1" '$1 == name {print $2}'; }

failed=0
# run WAY: one run, WAY being rename or sighup.
run() {
  local way=$1 live database fixture=$work/$1 release=r1 result times=() i start
  mkdir -p "$work/$way-db" "$work/$way-target"
  if [ "$way" = rename ]; then
    live=$work/$way-db/current.dat
    database=$live
  else
    # norrithd watches the folder of the path it was given: the target
    # changes elsewhere, and only SIGHUP tells.
    live=$work/$way-target/current.dat
    database=$work/$way-db/current.dat
    ln -s "$live" "$database"
  fi
  cp "$work/r1.dat" "$live"
  start_norrithd "$database"
  checked_fixture "$norrithd_url" "$fixture"
  local reloads_before failures_before
  reloads_before=$(metric norrithd_reloads_total)
  failures_before=$(metric norrithd_reload_failures_total)

  load "$seconds" "$connections" "$norrithd_url" reload.lua "$fixture" 10 > "$work/$way.result" &
  local wrk_job=$!
  start=$EPOCHREALTIME
  for i in $(seq 1 "$replacements"); do
    # One replacement a second.
    sleep "$(awk -v s="$start" -v n="$EPOCHREALTIME" -v i="$i" 'BEGIN {d = s + i - n; print (d > 0 ? d : 0)}')"
    release=$([ "$release" = r1 ] && echo r2 || echo r1)
    cp "$work/$release.dat" "$(dirname "$live")/.incoming.dat"
    mv -f "$(dirname "$live")/.incoming.dat" "$live"
    [ "$way" = sighup ] && kill -HUP "$norrithd_pid"
    times+=("$(wait_for_release "$release")")
  done
  kill -0 "$wrk_job" 2>/dev/null || fail "$way: the load ended before the last replacement"
  wait "$wrk_job"
  result=$(cat "$work/$way.result")
  local reloads=$(($(metric norrithd_reloads_total) - reloads_before))
  local reload_failures=$(($(metric norrithd_reload_failures_total) - failures_before))
  echo "$way: reloads counted in /metrics: $reloads done, $reload_failures failed"
  echo "$way: new release served after (ms): ${times[*]}"
  echo "$way: $result"
  echo "$way: $(rate "$result") req/s, p99 $(field p99_us "$result") us"
  local bad
  bad=$(failures "$result")
  [[ " ${times[*]} " == *" never "* ]] && bad=$((bad + 1))
  [ "$reloads" = "$replacements" ] && [ "$reload_failures" = 0 ] || bad=$((bad + 1))
  [ "$(field from_r1 "$result")" -gt 0 ] && [ "$(field from_r2 "$result")" -gt 0 ] || bad=$((bad + 1))
  echo "$way: $bad failures in $(field requests "$result") responses, $(field batches "$result") batches: $([ "$bad" = 0 ] && echo met || echo MISSED)"
  [ "$bad" = 0 ] || failed=1
  stop_started
}

run rename
run sighup
exit "$failed"
