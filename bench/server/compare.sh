#!/usr/bin/env bash
# norrithd against nginx with its geoip2 module (Debian's nginx and
# libnginx-mod-http-geoip2) serving the MaxMind DB export of the same
# database, in the same run. Each server has one worker or thread pinned to
# one core; wrk, one thread with 64 connections, runs on the other core.
# Runs take turns (nginx, norrithd, norrithd's batches) so that the
# machine's other work weighs on each alike; the figures are the medians.
# Beside each rate, the server's processor time per request (from /proc),
# which other work on the machine disturbs less.
#
#   bash bench/server/compare.sh [BUILD_DIR]
#
# BUILD_DIR (default build-release) holds norrith and norrithd. RUNS
# (default 5) is the number of turns, SECONDS_PER_RUN (default 10) each run's length.
# Prints each measure, its ratio against nginx and its goal; exits 1 when a
# goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
runs=${RUNS:-5}
seconds=${SECONDS_PER_RUN:-10}
connections=64
batch=1000
life=$((runs * seconds * 3 + 120))
source "$root/bench/server/common.sh"
need_norrithd

make_database r1
make_export r1
start_nginx "$work/r1.mmdb"
start_norrithd "$work/r1.dat"
python3 "$here/agree.py" "$nginx_url" "$norrithd_url"
report_load_average

# Both warm up first: connections, page cache, the CPU's clock.
load 2 "$connections" "$nginx_url" lookup.lua 0 >/dev/null
load 2 "$connections" "$norrithd_url" lookup.lua 0 >/dev/null

nginx_rates=() nginx_p99=() nginx_cpu=() own_rates=() own_p99=() own_cpu=() batch_rates=() batch_cpu=()
for run in $(seq 1 "$runs"); do
  line=$(measured "$nginx_worker_pid" "$seconds" "$connections" "$nginx_url" lookup.lua "$run")
  nginx_rates+=("$(rate "$line")") nginx_p99+=("$(field p99_us "$line")") nginx_cpu+=("$(field cpu_us "$line")")
  line=$(measured "$norrithd_pid" "$seconds" "$connections" "$norrithd_url" lookup.lua "$run")
  own_rates+=("$(rate "$line")") own_p99+=("$(field p99_us "$line")") own_cpu+=("$(field cpu_us "$line")")
  line=$(measured "$norrithd_pid" "$seconds" "$connections" "$norrithd_url" batch.lua "$batch" "$run")
  [ "$(field non2xx3xx "$line")" = 0 ] || fail "a batch was not answered with 200: $line"
  batch_rates+=("$(($(rate "$line") * batch))") batch_cpu+=("$(field cpu_us "$line")")
  echo "run $run: nginx ${nginx_rates[-1]} req/s p99 ${nginx_p99[-1]} us ${nginx_cpu[-1]} us CPU/req;" \
    "norrithd ${own_rates[-1]} req/s p99 ${own_p99[-1]} us ${own_cpu[-1]} us CPU/req;" \
    "batches ${batch_rates[-1]} addresses/s ${batch_cpu[-1]} us CPU/batch"
done

nginx_rate=$(printf '%s\n' "${nginx_rates[@]}" | median)
nginx_cpu_us=$(printf '%s\n' "${nginx_cpu[@]}" | median)
own_cpu_us=$(printf '%s\n' "${own_cpu[@]}" | median)
batch_cpu_us=$(printf '%s\n' "${batch_cpu[@]}" | median)
nginx_latency=$(printf '%s\n' "${nginx_p99[@]}" | median)
own_rate=$(printf '%s\n' "${own_rates[@]}" | median)
own_latency=$(printf '%s\n' "${own_p99[@]}" | median)
batch_rate=$(printf '%s\n' "${batch_rates[@]}" | median)

missed=0
# check NAME VALUE OPERATOR GOAL: prints the measure against its goal.
check() {
  local verdict=met
  if ! awk -v v="$2" -v g="$4" -v op="$3" 'BEGIN {exit !(op == ">=" ? v >= g : v <= g)}'; then
    verdict=MISSED
    missed=1
  fi
  printf '%-44s %8sx   goal %s %sx: %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

echo
echo "medians of $runs runs of ${seconds} s, $connections connections:"
printf '%-44s %10s req/s  p99 %6s us  CPU %6s us/req\n' "nginx+geoip2 GET /v1/ip/{address}" "$nginx_rate" \
  "$nginx_latency" "$nginx_cpu_us"
printf '%-44s %10s req/s  p99 %6s us  CPU %6s us/req\n' "norrithd GET /v1/ip/{address}" "$own_rate" "$own_latency" \
  "$own_cpu_us"
printf '%-44s %10s addresses/s        CPU %6s us/batch\n' "norrithd POST /v1/ip, $batch addresses" "$batch_rate" \
  "$batch_cpu_us"
# Each turn's own ratios: the two runs of a turn are close in time, so the
# machine's other work weighs on both more alike than across turns.
turn_rates=() turn_latencies=()
for k in "${!own_rates[@]}"; do
  turn_rates+=("$(ratio "${own_rates[k]}" "${nginx_rates[k]}")")
  turn_latencies+=("$(ratio "${own_p99[k]}" "${nginx_p99[k]}")")
done
echo "for reference (the goals are judged below on the ratios of the medians):"
echo "  the turns' own ratios of requests/s: ${turn_rates[*]}; median $(printf '%s\n' "${turn_rates[@]}" | median)x"
echo "  the turns' own ratios of p99 latency: ${turn_latencies[*]}; median $(printf '%s\n' "${turn_latencies[@]}" | median)x"
echo "  nginx's CPU per request against norrithd's: $(ratio "$nginx_cpu_us" "$own_cpu_us")x"
check "GET requests/s against nginx's" "$(ratio "$own_rate" "$nginx_rate")" ">=" 1.2
check "GET p99 latency against nginx's" "$(ratio "$own_latency" "$nginx_latency")" "<=" 1.0
check "POST addresses/s against nginx's GET req/s" "$(ratio "$batch_rate" "$nginx_rate")" ">=" 20
exit "$missed"
