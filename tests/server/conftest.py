"""Fixtures of norrithd's tests: small databases made with `norrith make`
from invented records, and norrithd started on them on a loopback port
that the system picks.

The programs come from the environment: NORRITHD and NORRITH (set by
ctest), and promtool from Debian's prometheus package.
"""
import http.client
import json
import os
import re
import signal
import subprocess
import time

import pytest

NORRITHD = os.environ.get("NORRITHD", "norrithd")
NORRITH = os.environ.get("NORRITH", "norrith")

# Ranges with gaps between them, blocks that are and are not aligned, a
# single address, the very first and last addresses, and texts that JSON
# must escape. The last record names the release.
RECORDS = [
    ("0.0.0.0", "0.255.255.255", "保留地址", "example.net"),
    ("1.0.0.0", "1.0.0.255", "Region One", "Org One"),
    ("1.0.1.0", "1.0.3.255", "测试区 Two", "Org \"Two\""),
    ("10.0.0.0", "10.0.255.255", "Back\\slash", "example.org"),
    ("192.0.2.0", "192.0.2.127", "Documentation", "Net, One"),
    ("198.51.100.7", "198.51.100.7", "Single", "Org Single"),
    ("203.0.113.10", "203.0.113.200", "Unaligned", "org example"),
    ("255.255.255.0", "255.255.255.255", "Release", "{release}"),
]


def make_database(path, release="A", region_suffix=""):
    """Writes a database with `norrith make`; every region ends with
    `region_suffix`, and the last record's org is `release`."""
    csv = path + ".csv"
    with open(csv, "w", encoding="utf-8", newline="") as f:
        f.write("start_ip,end_ip,region,org\n")
        for first, last, region, org in RECORDS:
            cells = [first, last, region + region_suffix, org.format(release=release)]
            f.write(",".join('"' + c.replace('"', '""') + '"' for c in cells) + "\n")
    subprocess.run([NORRITH, "make", "--format", "csv", csv, path], check=True, capture_output=True)
    os.unlink(csv)


class Server:
    """norrithd on 127.0.0.1, port 0; its standard error goes to a file."""

    def __init__(self, database, *options, tmp):
        self.log_path = os.path.join(tmp, f"norrithd-{time.monotonic_ns()}.log")
        self.log = open(self.log_path, "w+b")
        self.process = subprocess.Popen(
            [NORRITHD, "--listen", "127.0.0.1:0", "--threads", "2", *options, database],
            stderr=self.log, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while True:
            match = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.stderr())
            if match:
                self.port = int(match.group(1))
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"norrithd did not start: {self.stderr()}")
            time.sleep(0.02)

    def stderr(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def connection(self, timeout=10):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None):
        """(status, headers, parsed JSON or text) over a fresh connection."""
        c = self.connection()
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read()
            kind = r.getheader("Content-Type", "")
            value = json.loads(data) if kind.startswith("application/json") else data.decode("utf-8")
            return r.status, r, value
        finally:
            c.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, value, **kw):
        body = value if isinstance(value, (bytes, str)) else json.dumps(value)
        return self.request("POST", path, body=body, **kw)

    def signal(self, number):
        self.process.send_signal(number)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


@pytest.fixture(scope="module")
def database(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("db") / "norrith.dat")
    make_database(path)
    return path


@pytest.fixture(scope="module")
def server(database, tmp_path_factory):
    s = Server(database, "--max-batch", "6", "--max-body", "4096", "--cors-origin", "https://app.example.net",
               tmp=str(tmp_path_factory.mktemp("log")))
    yield s
    s.stop()
    assert s.process.returncode == 0, s.stderr()


@pytest.fixture
def start_server(tmp_path):
    """Starts servers that the test ends itself or that end with it."""
    started = []

    def start(database, *options):
        s = Server(database, *options, tmp=str(tmp_path))
        started.append(s)
        return s

    yield start
    for s in started:
        s.stop()
