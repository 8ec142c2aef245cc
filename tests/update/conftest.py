"""Fixtures of norrith update's tests: databases made with `norrith make`
from invented records, Debian's nginx serving releases from a folder, and
a small server of our own for the faults. Everything listens on 127.0.0.1,
on ports the system picks.

The programs come from the environment: NORRITH and NORRITHD (set by ctest).
"""
import hashlib
import http.server
import os
import shutil
import socket
import subprocess
import threading
import time

import pytest

NORRITH = os.environ.get("NORRITH", "norrith")
NORRITHD = os.environ.get("NORRITHD", "")

# Retries wait 50 ms, then 100 ms, ...: the tests stay short.
UPDATE_ENVIRONMENT = dict(os.environ, NORRITH_UPDATE_RETRY_WAIT_MS="50")


def release_bytes(tmp, release, records=40):
    """A database of `records` invented records whose last record's org
    names the release; its bytes."""
    lines = []
    for i in range(records - 1):
        # Region texts that change with the release in every fourth record.
        suffix = f" {release}" if i % 4 == 0 else ""
        lines.append(f"10.{i}.0.0\t10.{i}.255.255\tRegion {i}{suffix}\tOrg {i % 7}.example.net\n")
    lines.append(f"255.255.255.0\t255.255.255.255\tRelease\t{release}\n")
    source = os.path.join(tmp, f"release-{release}-{records}.txt")
    output = source[:-4] + ".dat"
    with open(source, "w", encoding="utf-8") as f:
        f.writelines(lines)
    subprocess.run([NORRITH, "make", source, output], check=True, capture_output=True)
    with open(output, "rb") as f:
        data = f.read()
    os.unlink(source)
    os.unlink(output)
    return data


def run_update(*args, env=None, timeout=60, **kw):
    return subprocess.run([NORRITH, "update", *args], capture_output=True, text=True, timeout=timeout,
                          env=env or UPDATE_ENVIRONMENT, **kw)


def folder_state(folder):
    """Every file of `folder`, hidden ones too, with its SHA-256; the lock
    file, which names the last run that held it, only by its name."""
    state = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            state[name] = "lock" if name.endswith(".lock") else hashlib.sha256(f.read()).hexdigest()
    return state


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Nginx:
    """Debian's nginx, as this process's child, serving `root` on 127.0.0.1
    with a log of each request's status and body bytes."""

    def __init__(self, base, root, ssl=None):
        self.prefix = os.path.join(base, "nginx")
        os.makedirs(os.path.join(self.prefix, "logs"), exist_ok=True)
        self.root = root
        self.published = int(time.time())
        self.log_path = os.path.join(self.prefix, "logs", "access.log")
        for attempt in range(5):
            self.port = free_port()
            user = "user root root;" if os.geteuid() == 0 else ""
            config = f"""
{user}
daemon off;
master_process off;
worker_processes 1;
pid {self.prefix}/nginx.pid;
error_log {self.prefix}/logs/error.log warn;
events {{ worker_connections 64; }}
http {{
    log_format brief '$request_method $uri $status $body_bytes_sent';
    access_log {self.log_path} brief;
    client_body_temp_path {self.prefix}/body;
    proxy_temp_path {self.prefix}/proxy;
    fastcgi_temp_path {self.prefix}/fastcgi;
    uwsgi_temp_path {self.prefix}/uwsgi;
    scgi_temp_path {self.prefix}/scgi;
    types {{ application/octet-stream dat; }}
    server {{
        listen 127.0.0.1:{self.port};
        root {root};
    }}
}}
"""
            path = os.path.join(self.prefix, "nginx.conf")
            with open(path, "w") as f:
                f.write(config)
            self.process = subprocess.Popen(["nginx", "-p", self.prefix, "-c", path, "-e", os.path.join(self.prefix, "logs", "error.log")],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_listening():
                return
            self.stop()
        raise RuntimeError("nginx did not start: " + open(os.path.join(self.prefix, "logs", "error.log")).read())

    def _wait_listening(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.02)
        return False

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def log(self):
        with open(self.log_path) as f:
            return [line.split() for line in f]

    def publish(self, name, data):
        """Puts a file in place whole, with a new modification time (and so
        a new ETag)."""
        path = os.path.join(self.root, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
        # nginx's ETag is made of the size and the time in seconds: each
        # release gets a time of its own.
        self.published += 10
        os.utime(path, (self.published, self.published))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@pytest.fixture(scope="session")
def nginx(tmp_path_factory):
    if shutil.which("nginx") is None and not os.path.exists("/usr/sbin/nginx"):
        pytest.skip("nginx is not installed")
    base = str(tmp_path_factory.mktemp("served"))
    root = os.path.join(base, "root")
    os.makedirs(root)
    server = Nginx(base, root)
    yield server
    server.stop()


class FaultServer:
    """A server of our own on 127.0.0.1 that answers each path from a list
    of planned answers, one per request, the last one again once the list
    is used up. An answer is (status, body, options): options 'short' sends
    half the body of the length announced, 'slow' sends the body over about
    `seconds`, 'location' redirects, 'etag' is sent and answers 304 to a
    request that names it."""

    def __init__(self, ssl_context=None):
        self.plans = {}
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                plan = server.plans.get(self.path, [(404, b"not here", {})])
                status, body, options = plan.pop(0) if len(plan) > 1 else plan[0]
                if "etag" in options and self.headers.get("If-None-Match") == options["etag"]:
                    status, body = 304, b""
                self.send_response(status)
                if "etag" in options:
                    self.send_header("ETag", options["etag"])
                if "location" in options:
                    self.send_header("Location", options["location"])
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                try:
                    if options.get("short"):
                        self.wfile.write(body[: len(body) // 2])
                    elif options.get("slow"):
                        pieces = 20
                        step = max(1, len(body) // pieces)
                        for at in range(0, len(body), step):
                            self.wfile.write(body[at:at + step])
                            self.wfile.flush()
                            time.sleep(options["slow"] / pieces)
                    else:
                        self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                self.close_connection = True

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        if ssl_context is not None:
            self.httpd.socket = ssl_context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.scheme = "https" if ssl_context else "http"
        self.thread = threading.Thread(target=self.httpd.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()

    def plan(self, path, *answers):
        self.plans[path] = [(a[0], a[1], a[2] if len(a) > 2 else {}) for a in answers]
        return f"{self.scheme}://127.0.0.1:{self.port}{path}"

    def count(self, path):
        return self.requests.count(path)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def faults():
    server = FaultServer()
    yield server
    server.stop()


@pytest.fixture(scope="session")
def releases(tmp_path_factory):
    """Releases A, B and C of 40 records, and a small one of 3."""
    tmp = str(tmp_path_factory.mktemp("releases"))
    return {name: release_bytes(tmp, name) for name in "ABC"} | {"small": release_bytes(tmp, "S", records=3)}


@pytest.fixture
def database(tmp_path, faults, releases):
    """A folder holding db/qqwry.dat, put there by a first update (so with
    its state file), and the path."""
    folder = tmp_path / "db"
    folder.mkdir()
    path = str(folder / "qqwry.dat")
    r = run_update(faults.plan("/first.dat", (200, releases["A"])), path)
    assert r.returncode == 0, r.stderr
    return path
