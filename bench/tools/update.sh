#!/usr/bin/env bash
# norrith update over loopback against what it stands in for, in turns:
#   1. a new release of the sample database, against `curl -o` of the same
#      file followed by `norrith info` of it (each under one `sh -c`), in two
#      figures from the same runs:
#      - to the rename: from the update's start to the moment FILE gets the
#        release, seen by an inotify watch on FILE's folder (the release is
#        live then; the update then counts the changed ranges for its line);
#      - the whole process, to its exit;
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
import ctypes, os, select, statistics, struct, subprocess, sys, time
turns, norrith, url, work, etag = int(sys.argv[1]), *sys.argv[2:]
db = f"{work}/db/qqwry.dat"

# An inotify watch on the database's folder: the moment the release is
# renamed to the database's name.
libc = ctypes.CDLL(None, use_errno=True)
IN_MOVED_TO, IN_NONBLOCK = 0x80, 0o4000
watch = libc.inotify_init1(IN_NONBLOCK)
if watch < 0 or libc.inotify_add_watch(watch, f"{work}/db".encode(), IN_MOVED_TO) < 0:
    sys.exit("update.sh: no inotify watch: " + os.strerror(ctypes.get_errno()))

def renamed_to(name):
    """Whether the events waiting name `name`; reads them all."""
    found = False
    while select.select([watch], [], [], 0)[0]:
        events = os.read(watch, 65536)
        at = 0
        while at < len(events):
            _, _, _, length = struct.unpack_from("iIII", events, at)
            found |= events[at + 16:at + 16 + length].rstrip(b"\0").decode() == name
            at += 16 + length
    return found

def timed(command, rename=False):
    """Wall time to exit; with rename, also the time to the rename of the
    database, as the watch wakes this process up."""
    renamed_to("")  # events of runs before
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    to_rename = None
    while rename and to_rename is None and process.poll() is None:
        if select.select([watch], [], [], 0.05)[0] and renamed_to("qqwry.dat"):
            to_rename = time.perf_counter() - started
    if process.wait() != 0:
        sys.exit(f"update.sh: {command} failed")
    total = time.perf_counter() - started
    if rename and to_rename is None:
        if not renamed_to("qqwry.dat"):
            sys.exit("update.sh: the update renamed nothing into place")
        to_rename = total  # seen only after the exit: counted whole
    return (to_rename, total) if rename else total

def line(name, a, b):
    ratios = [x / y for x, y in zip(a, b)]
    print(f"{name}: norrith update {statistics.median(a) * 1000:.1f} ms, peer {statistics.median(b) * 1000:.1f} ms, "
          f"ratio (median of {len(a)} pairs) {statistics.median(ratios):.2f}")

update = ["sh", "-c", f'rm -f "{db}.state"; exec "{norrith}" update "{url}" "{db}"']
peer = ["sh", "-c", f'curl -s -o "{work}/curl/qqwry.dat" "{url}" && exec "{norrith}" info "{work}/curl/qqwry.dat"']
timed(update, rename=True), timed(peer)  # warm-up
to_rename, whole, theirs = [], [], []
for _ in range(turns):
    a, b = timed(update, rename=True)
    to_rename.append(a)
    whole.append(b)
    theirs.append(timed(peer))
line("new release, to the rename", to_rename, theirs)
line("new release, whole process", whole, theirs)

subprocess.run([norrith, "update", url, db], check=True, stdout=subprocess.DEVNULL)
ours = [norrith, "update", url, db]
theirs304 = ["curl", "-s", "-o", "/dev/null", "-H", f"If-None-Match: {etag}", url]
timed(ours), timed(theirs304)  # warm-up
a, b = [], []
for _ in range(turns):
    a.append(timed(ours))
    b.append(timed(theirs304))
line("unchanged (304)", a, b)
PY
