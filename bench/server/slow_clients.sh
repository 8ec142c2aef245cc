#!/usr/bin/env bash
# norrithd's load beside 1,000 idle keep-alive connections and 100 clients
# that trickle their headers (slow_clients.py, on the load's core). Each turn
# runs the load (wrk, one thread, 64 connections, random addresses) alone,
# then again beside the slow clients; the figures are the medians.
#
#   bash bench/server/slow_clients.sh [BUILD_DIR]
#
# Goals: the load keeps at least 0.8x its rate, and every trickling client
# is closed at the 10 s header timeout (between 9 and 12 s after it
# connected). RUNS (default 3) is the number of turns. Exits 1 when a goal
# is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
runs=${RUNS:-3}
connections=64
# The load covers the header timeout and a little more.
seconds=12
slow_seconds=$((seconds + 2))
life=$((runs * (seconds + slow_seconds + 10) + 120))
source "$root/bench/server/common.sh"
need_norrithd

make_database r1
start_norrithd "$work/r1.dat"
port=${norrithd_url##*:}
report_load_average
load 2 "$connections" "$norrithd_url" lookup.lua 0 >/dev/null

alone=() beside=() missed=0
for run in $(seq 1 "$runs"); do
  line=$(load "$seconds" "$connections" "$norrithd_url" lookup.lua "$run")
  alone+=("$(rate "$line")")

  taskset -c "$load_core" python3 "$here/slow_clients.py" 127.0.0.1 "$port" 1000 100 "$slow_seconds" \
    > "$work/slow.out" 2>&1 &
  slow_job=$!
  for _ in $(seq 1 300); do
    grep -q '^ready' "$work/slow.out" && break
    kill -0 "$slow_job" 2>/dev/null || { cat "$work/slow.out" >&2; fail "the slow clients stopped early"; }
    sleep 0.1
  done
  grep -q '^ready' "$work/slow.out" || fail "the slow clients were not ready in 30 s"
  line=$(load "$seconds" "$connections" "$norrithd_url" lookup.lua "$run")
  beside+=("$(rate "$line")")
  wait "$slow_job"
  slow=$(grep '^slow-result' "$work/slow.out") || { cat "$work/slow.out" >&2; fail "no result from the slow clients"; }

  verdict=met
  awk -v a="$(field close_min_s "$slow")" -v b="$(field close_max_s "$slow")" 'BEGIN {exit !(a >= 9 && b <= 12)}' \
    && [ "$(field trickling_closed "$slow")" = "$(field trickling "$slow")" ] || { verdict=MISSED; missed=1; }
  echo "run $run: alone ${alone[-1]} req/s, beside the slow clients ${beside[-1]} req/s" \
    "(p99 $(field p99_us "$line") us); $slow: $verdict"
done

alone_rate=$(printf '%s\n' "${alone[@]}" | median)
beside_rate=$(printf '%s\n' "${beside[@]}" | median)
kept=$(ratio "$beside_rate" "$alone_rate")
verdict=$(awk -v k="$kept" 'BEGIN {print (k >= 0.8) ? "met" : "MISSED"}')
[ "$verdict" = met ] || missed=1
echo
echo "medians of $runs runs of $seconds s: alone $alone_rate req/s, beside 1,000 idle and 100 trickling clients" \
  "$beside_rate req/s: ${kept}x, goal >= 0.8x: $verdict"
exit "$missed"
