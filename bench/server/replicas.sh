#!/usr/bin/env bash
# Two norrithd replicas behind HAProxy, all on loopback, and a new release of
# the database rolled through them under load, one replica at a time: drained
# in HAProxy, its file replaced by a rename into place (norrithd reloads by
# itself), checked to serve the new release, put back in rotation. wrk (64
# connections) asks HAProxy for addresses and batches and checks every
# answer, as in reload.sh (reload.lua).
#
#   bash bench/server/replicas.sh [BUILD_DIR]
#
# ROLLS (default 2) is how many new releases are rolled through, in turns of
# the two releases. Prints each step, the failed requests (goal 0) and
# HAProxy's own counts; exits 1 on any failed request.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
rolls=${ROLLS:-2}
replicas=2
connections=64
# Each roll takes a few seconds; the load runs before, through and after.
seconds=$((rolls * 6 + 4))
life=$((seconds + 120))
source "$root/bench/server/common.sh"
need_norrithd
command -v haproxy >/dev/null || fail "haproxy is missing: bash scripts/setup.sh installs the benchmarks' packages"

make_database r1
make_database r2
report_load_average

# admin COMMAND: HAProxy's answer on its admin socket.
admin() {
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode() + b"\n")
print(s.makefile(encoding="utf-8").read(), end="")' "$work/haproxy/admin.sock" "$1"
}

# stat SERVER COLUMN: a column of HAProxy's statistics for one replica.
stat() {
  admin "show stat" | awk -F, -v server="$1" -v column="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == column || $i == "# " column) c = i; next }
    $1 == "replicas" && $2 == server { print $c }'
}

# until_true SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds.
until_true() {
  local limit=$1 start=$EPOCHREALTIME
  shift
  until "$@"; do
    awk -v s="$start" -v n="$EPOCHREALTIME" -v l="$limit" 'BEGIN {exit !(n - s > l)}' && return 1
    sleep 0.05
  done
}

urls=()
for n in $(seq 1 "$replicas"); do
  mkdir -p "$work/replica-$n"
  cp "$work/r1.dat" "$work/replica-$n/current.dat"
  start_norrithd "$work/replica-$n/current.dat"
  urls+=("$norrithd_url")
done

mkdir -p "$work/haproxy"
port=$(free_port)
{
  sed -e "s|@DIR@|$work/haproxy|g" -e "s|@PORT@|$port|g" "$here/haproxy.cfg.in"
  for n in $(seq 1 "$replicas"); do echo "    server replica-$n ${urls[n - 1]#http://}"; done
} > "$work/haproxy/haproxy.cfg"
timeout -k 5 "$life" taskset -c "$server_core" haproxy -db -f "$work/haproxy/haproxy.cfg" \
  2> "$work/haproxy/stderr.log" &
started+=($!)
front=http://127.0.0.1:$port
wait_for_http "$front/healthz"
up() { [ "$(stat "$1" status)" = UP ]; }
for n in $(seq 1 "$replicas"); do until_true 10 up "replica-$n" || fail "replica-$n never came up in HAProxy"; done

checked_fixture "$front" "$work/fixture"

load "$seconds" "$connections" "$front" reload.lua "$work/fixture" 10 > "$work/load.result" &
load_job=$!
sleep 2
release=r1
for roll in $(seq 1 "$rolls"); do
  release=$([ "$release" = r1 ] && echo r2 || echo r1)
  for n in $(seq 1 "$replicas"); do
    server=replica-$n
    admin "set server replicas/$server state drain" >/dev/null
    idle() { [ "$(stat "$server" scur)" = 0 ]; }
    until_true 5 idle || echo "$server: still $(stat "$server" scur) sessions after 5 s of draining"
    cp "$work/$release.dat" "$work/replica-$n/.incoming.dat"
    mv -f "$work/replica-$n/.incoming.dat" "$work/replica-$n/current.dat"
    serves() { curl -s "${urls[n - 1]}/v1/database" | grep -q "@$release\""; }
    until_true 5 serves || fail "$server did not serve $release within 5 s"
    admin "set server replicas/$server state ready" >/dev/null
    until_true 5 up "$server" || fail "$server did not come back up in HAProxy"
    echo "roll $roll: $server drained, now serves $release, back in rotation"
  done
done
kill -0 "$load_job" 2>/dev/null || fail "the load ended before the last roll"
wait "$load_job"
result=$(cat "$work/load.result")

echo "$result"
for n in $(seq 1 "$replicas"); do
  echo "replica-$n in HAProxy: $(stat "replica-$n" stot) sessions, 5xx $(stat "replica-$n" hrsp_5xx)," \
    "retries $(stat "replica-$n" wretr), redispatches $(stat "replica-$n" wredis)"
done
bad=$(failures "$result")
[ "$bad" = 0 ] || { echo "HAProxy's log of what went wrong:"; cat "$work/haproxy/stderr.log"; }
echo "$rolls releases rolled through $replicas replicas under load: $(rate "$result") req/s," \
  "$bad failed of $(field requests "$result") requests ($(field batches "$result") batches), goal 0:" \
  "$([ "$bad" = 0 ] && echo met || echo MISSED)"
[ "$bad" = 0 ]
