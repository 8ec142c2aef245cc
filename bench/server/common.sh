# Sourced by the server benchmarks: the databases, the servers and the load
# generator they share. Every server listens on 127.0.0.1 only, runs under
# `timeout` so that it stops by itself even when the script that started it
# dies, and is stopped by its own process id when the script ends.
#
# Set before sourcing: build (the build folder), life (seconds a server may
# live at most). Optional in the environment: NORRITHD and NORRITH (the
# programs; default: found under the build folder), SERVER_CORE and
# LOAD_CORE (default 0 and 1), RECORDS (the database's, default 400,000).

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server_core=${SERVER_CORE:-0}
load_core=${LOAD_CORE:-1}

fail() { echo "$(basename "$0"): $*" >&2; exit 2; }

for program in wrk nginx taskset curl python3; do
  command -v "$program" >/dev/null || fail "$program is missing: bash scripts/setup.sh installs the benchmarks' packages"
done

norrith=${NORRITH:-$build/tools/cli/norrith}
[ -x "$norrith" ] || fail "no norrith at $norrith (build the target norrith_cli, or set NORRITH)"
norrithd=${NORRITHD:-$build/tools/server/norrithd}

work=$(mktemp -d "${TMPDIR:-/tmp}/server-bench.XXXXXX")
# nginx's worker drops root's rights and reads its database from here.
chmod 755 "$work"
started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  started=()
}
trap 'stop_started; rm -rf "$work"' EXIT
# Idle keep-alive and trickling clients need more descriptors than the
# usual 1024, in the servers and in the clients alike.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

need_norrithd() {
  [ -n "$norrithd" ] && [ -x "$norrithd" ] || fail "no norrithd under $build (build the target norrithd, or set NORRITHD)"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# A free TCP port on loopback for the servers that cannot take port 0.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# make_database RELEASE: $work/RELEASE.dat, made from invented texts by
# make_database.py and norrith make; the same ranges for every release.
# RECORDS in the environment sets their number.
make_database() {
  python3 "$here/make_database.py" "$1" ${RECORDS:+"$RECORDS"} > "$work/$1.txt"
  "$norrith" make "$work/$1.txt" "$work/$1.dat" >/dev/null
}

# make_export RELEASE: $work/RELEASE.mmdb, the MaxMind DB export.
make_export() {
  "$norrith" export --format mmdb "$work/$1.dat" "$work/$1.mmdb"
}

# wait_for_http URL: until it answers, 10 s at most.
wait_for_http() {
  local i
  for i in $(seq 1 100); do
    if curl -s -o /dev/null "$1"; then return 0; fi
    sleep 0.1
  done
  fail "nothing answers at $1"
}

# start_nginx MMDB: nginx, one worker on the server core, answering
# GET /v1/ip/ADDRESS from the MaxMind DB as norrithd does. Sets nginx_url
# and nginx_worker_pid.
start_nginx() {
  local dir=$work/nginx port
  mkdir -p "$dir"
  port=$(free_port)
  sed -e "s|@DIR@|$dir|g" -e "s|@MMDB@|$1|g" -e "s|@PORT@|$port|g" "$here/nginx.conf.in" > "$dir/nginx.conf"
  timeout -k 5 "$life" taskset -c "$server_core" nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
  started+=($!)
  nginx_url=http://127.0.0.1:$port
  wait_for_http "$nginx_url/"
  nginx_worker_pid=$(pgrep -P "$(cat "$dir/nginx.pid")" | head -n1)
}

# start_norrithd DATABASE [OPTIONS...]: one thread on the server core, on a
# port of its choosing. Sets norrithd_url and norrithd_pid (the server's own
# process, for signals); its standard error goes to $work/norrithd-N.log.
norrithd_count=0
start_norrithd() {
  need_norrithd
  local database=$1 log launcher i port=
  shift
  norrithd_count=$((norrithd_count + 1))
  log=$work/norrithd-$norrithd_count.log
  timeout -k 5 "$life" taskset -c "$server_core" "$norrithd" --listen 127.0.0.1:0 --threads 1 "$@" "$database" 2> "$log" &
  launcher=$!
  started+=("$launcher")
  for i in $(seq 1 300); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n1)
    [ -n "$port" ] && break
    kill -0 "$launcher" 2>/dev/null || { cat "$log" >&2; fail "norrithd did not start"; }
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$log" >&2; fail "norrithd printed no listening address"; }
  norrithd_pid=$(pgrep -P "$launcher" | head -n1)
  norrithd_url=http://127.0.0.1:$port
}

# load SECONDS CONNECTIONS URL SCRIPT [SCRIPT ARGUMENTS...]: one wrk thread
# on the load core; prints the line that the script's done() writes.
load() {
  local seconds=$1 connections=$2 url=$3 script=$4
  shift 4
  LUA_PATH="$here/?.lua;;" taskset -c "$load_core" wrk -t1 -c"$connections" -d"${seconds}s" --timeout 5s -s "$here/$script" "$url" -- "$@" \
    | grep '^wrk-result' || fail "wrk gave no result for $url"
}

# field NAME LINE: the value of NAME=VALUE in a wrk-result line.
field() { tr ' ' '\n' <<< "$2" | sed -n "s/^$1=//p"; }

# cpu_ticks PID: the processor time that a process has used so far, user
# and system, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measured PID SECONDS CONNECTIONS URL SCRIPT [ARGUMENTS...]: load's line,
# with the microseconds of processor time that process PID spent per
# request added as cpu_us: a figure that the machine's other work disturbs
# less than the rate.
measured() {
  local pid=$1 before line
  shift
  before=$(cpu_ticks "$pid")
  line=$(load "$@")
  echo "$line cpu_us=$(awk -v t="$(($(cpu_ticks "$pid") - before))" -v hz="$(getconf CLK_TCK)" \
    -v r="$(field requests "$line")" 'BEGIN {printf "%.1f", t / hz * 1e6 / r}')"
}

# Requests per second of a wrk-result line.
rate() { awk -v r="$(field requests "$1")" -v us="$(field duration_us "$1")" 'BEGIN {printf "%.0f", r / (us / 1e6)}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# checked_fixture URL DIR: the requests of reload.lua in DIR, made from
# r1's lines, and the answer to its batch that every later one must equal,
# with the release taken out, once reload_fixture.py has checked it.
checked_fixture() {
  mkdir -p "$2"
  python3 "$here/reload_fixture.py" "$work/r1.txt" "$2" "$1"
  curl -s -H 'Content-Type: application/json' --data-binary "@$2/batch.json" "$1/v1/ip" \
    | sed 's/@r[12]"/@r"/g' > "$2/batch-answer.txt"
}

# failures LINE: the failed responses and connection errors of a
# reload.lua result, and the batches from two releases or with wrong answers.
failures() {
  local name bad=0
  for name in failed mixed_batches wrong_batches connect_errors read_errors write_errors timeouts; do
    bad=$((bad + $(field "$name" "$1")))
  done
  echo "$bad"
}

# The machine's other work, for the reader to judge the figures by.
report_load_average() { echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }
