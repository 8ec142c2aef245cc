#!/usr/bin/env bash
# norrith update over loopback against what it stands in for, in turns:
#   1. a new release of the sample database (about 9 MB), from the request to
#      the rename into place, against `curl -o` of the same file followed by
#      `norrith info` of it (each under one `sh -c`);
#   2. a run that finds the release unchanged (304) against `curl` of the
#      same request with the same If-None-Match.
# nginx serves the release from a folder of its own on 127.0.0.1, and stops
# by itself after at most $LIFE seconds (default 300).
#
#   bash bench/tools/update.sh [BUILD_DIR]      (default: build-release)
#
# TURNS (default 15) pairs of runs each; prints the median of each command's
# wall time and the median of the ratios pair by pair.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
turns=${TURNS:-15}
life=${LIFE:-300}
norrith=${NORRITH:-$build/tools/cli/norrith}

fail() { echo "update.sh: $*" >&2; exit 2; }
for program in nginx curl python3; do
  command -v "$program" >/dev/null || fail "$program is missing: bash scripts/setup.sh installs it"
done
[ -x "$norrith" ] || fail "no norrith at $norrith (build the target norrith_cli, or set NORRITH)"

work=$(mktemp -d "${TMPDIR:-/tmp}/update-bench.XXXXXX")
chmod 755 "$work"
nginx_pid=
trap '[ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

# The release: the sample database, with a last record of its own so that it
# differs from the one in place.
mkdir -p "$work/root" "$work/db" "$work/curl" "$work/nginx"
NORRITH=$norrith bash "$root/scripts/make-sample.sh" "$work/sample.dat" >/dev/null
"$norrith" dump "$work/sample.dat" | sed '$ s/\t[^\t]*$/\tbench release/' > "$work/release.txt"
"$norrith" make "$work/release.txt" "$work/root/qqwry.dat"
cp "$work/sample.dat" "$work/db/qqwry.dat"
echo "release: $(stat -c %s "$work/root/qqwry.dat") bytes, $("$norrith" info "$work/root/qqwry.dat" | sed -n 's/^records: //p') records"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=$([ "$(id -u)" = 0 ] && echo "user root root;" || true)
cat > "$work/nginx/nginx.conf" <<CONF
$user
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$port;
        root $work/root;
    }
}
CONF
timeout -k 5 "$life" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
url=http://127.0.0.1:$port/qqwry.dat
for i in $(seq 1 100); do
  curl -s -o /dev/null "$url" && break
  sleep 0.1
done
etag=$(curl -sI "$url" | sed -n 's/^[Ee][Tt]ag: *\([^\r]*\).*/\1/p')
[ -n "$etag" ] || fail "nginx answered no ETag"

# Each update run finds no state, so it fetches, checks and renames the whole
# release, as a new release would be; the 304 runs keep the state of one
# update before them.
python3 - "$turns" "$norrith" "$url" "$work" "$etag" <<'PY'
import statistics, subprocess, sys, time
turns, norrith, url, work, etag = int(sys.argv[1]), *sys.argv[2:]
db = f"{work}/db/qqwry.dat"

def timed(command):
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - started

def compare(name, ours, theirs):
    timed(ours), timed(theirs)  # warm-up
    a, b = [], []
    for _ in range(turns):
        a.append(timed(ours))
        b.append(timed(theirs))
    ratios = [x / y for x, y in zip(a, b)]
    print(f"{name}: norrith update {statistics.median(a) * 1000:.1f} ms, peer {statistics.median(b) * 1000:.1f} ms, "
          f"ratio (median of {turns} pairs) {statistics.median(ratios):.2f}")

compare("new release",
        ["sh", "-c", f'rm -f "{db}.state"; exec "{norrith}" update "{url}" "{db}"'],
        ["sh", "-c", f'curl -s -o "{work}/curl/qqwry.dat" "{url}" && exec "{norrith}" info "{work}/curl/qqwry.dat"'])
subprocess.run([norrith, "update", url, db], check=True, stdout=subprocess.DEVNULL)
compare("unchanged (304)",
        [norrith, "update", url, db],
        ["curl", "-s", "-o", "/dev/null", "-H", f"If-None-Match: {etag}", url])
PY
