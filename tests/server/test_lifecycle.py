"""Reloads (by rename into place, by SIGHUP, failed ones), /metrics, and
the drain on SIGTERM."""
import json
import os
import shutil
import signal
import socket
import subprocess
import threading
import time

import pytest

from conftest import make_database

LOOKED_UP = ["1.0.0.1", "10.0.0.9", "9.0.0.1", "203.0.113.99", "255.255.255.255", "198.51.100.7"]


def wait_for(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "timed out"
        time.sleep(0.02)


def release_of(server):
    return server.get("/v1/database")[2]["last_record"]["org"]


class Load:
    """Threads asking single addresses and batches on kept-alive
    connections until stopped; every failure is kept."""

    def __init__(self, server, threads=3):
        self.server = server
        self.stopping = threading.Event()
        self.failures = []
        self.releases_seen = set()
        self.answered = 0
        self.threads = [threading.Thread(target=self.run, args=(i,)) for i in range(threads)]
        for t in self.threads:
            t.start()

    def run(self, i):
        c = self.server.connection()
        try:
            while not self.stopping.is_set():
                if i % 2 == 0:
                    c.request("POST", "/v1/ip", body=json.dumps(LOOKED_UP))
                else:
                    c.request("GET", f"/v1/ip/{LOOKED_UP[self.answered % len(LOOKED_UP)]}")
                r = c.getresponse()
                body = json.loads(r.read())
                self.check(i, r.status, body)
                self.answered += 1
        except Exception as e:  # a broken connection is a failure too
            self.failures.append(repr(e))
        finally:
            c.close()

    def check(self, i, status, body):
        if i % 2 == 1:
            if status not in (200, 404):
                self.failures.append((status, body))
            return
        if status != 200:
            self.failures.append((status, body))
            return
        # Every region of one release ends with its suffix: a batch from one
        # handle has a single one.
        suffixes = {a["region"][-1] for a in body if "region" in a}
        if len(suffixes) != 1:
            self.failures.append(("batch from two releases", body))
        self.releases_seen |= suffixes
        if [a.get("code") for a in body] != [None, None, "ADDRESS_NOT_FOUND", None, None, None]:
            self.failures.append(("batch", body))

    def stop(self):
        self.stopping.set()
        for t in self.threads:
            t.join()


def test_reload_by_rename_and_by_sighup_under_load(tmp_path, start_server):
    # The served path is a link to releases/live. A release is put in place
    # by renaming it over releases/live, in a folder the service does not
    # watch; then either a new link is renamed over the served path (the
    # updater's way, which the service sees by itself) or SIGHUP is sent.
    releases = tmp_path / "releases"
    served = tmp_path / "served"
    releases.mkdir()
    served.mkdir()
    for name in "AB":
        make_database(str(releases / name), release=name, region_suffix=name)
    shutil.copyfile(releases / "A", releases / "live")
    link = served / "current.dat"
    os.symlink(releases / "live", link)
    server = start_server(str(link))
    load = Load(server)
    try:
        wait_for(lambda: load.answered > 20)
        for n in range(6):
            name = "BA"[n % 2]
            shutil.copyfile(releases / name, releases / "live.tmp")
            os.rename(releases / "live.tmp", releases / "live")
            if n % 2 == 0:
                os.symlink(releases / "live", served / "link.tmp")
                os.rename(served / "link.tmp", link)
            else:
                server.signal(signal.SIGHUP)
            wait_for(lambda: release_of(server) == name)
            before = load.answered
            wait_for(lambda: load.answered > before + 10)
    finally:
        load.stop()
    assert load.failures == []
    assert load.releases_seen == {"A", "B"}
    log = server.stderr()
    assert log.count("reloaded on SIGHUP") == 3 and log.count("reloaded on a new file") == 3, log
    metrics = server.get("/metrics")[2]
    assert "norrithd_reloads_total 6" in metrics
    assert "norrithd_reload_failures_total 0" in metrics


def test_failed_reload_keeps_the_release(tmp_path, start_server):
    path = str(tmp_path / "db.dat")
    make_database(path, release="A")
    server = start_server(path)
    before = server.get("/v1/ip/10.0.0.9")[2]
    with open(tmp_path / "broken", "wb") as f:
        f.write(b"\x00\x01not a database at all")
    os.rename(tmp_path / "broken", path)
    wait_for(lambda: "norrithd_reload_failures_total 1" in server.get("/metrics")[2])
    assert server.get("/v1/ip/10.0.0.9")[2] == before
    assert release_of(server) == "A"
    assert "failed" in server.stderr()
    # A good file after the broken one is served again.
    make_database(str(tmp_path / "next.dat"), release="B")
    os.rename(tmp_path / "next.dat", path)
    wait_for(lambda: release_of(server) == "B")


def test_metrics_are_valid_prometheus_text(server):
    for path in ("/v1/ip/1.0.0.1", "/v1/ip/9.0.0.1", "/nothing"):
        server.get(path)
    server.post("/v1/ip", ["1.0.0.1", "10.0.0.1"])
    status, response, text = server.get("/metrics")
    assert status == 200
    assert response.getheader("Content-Type").startswith("text/plain; version=0.0.4")
    # promtool comes with Debian's prometheus package, which setup installs:
    # its absence fails the test.
    checked = subprocess.run(["promtool", "check", "metrics"], input=text.encode(), capture_output=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    for line in ('norrithd_requests_total{route="ip",status="200"}',
                 'norrithd_requests_total{route="ip",status="404"}',
                 'norrithd_requests_total{route="other",status="404"}',
                 'norrithd_requests_total{route="batch",status="200"}',
                 "norrithd_request_duration_seconds_bucket{le=\"+Inf\"}",
                 "norrithd_database_records 8"):
        assert line in text, line
    looked_up = [l for l in text.splitlines() if l.startswith("norrithd_addresses_looked_up_total ")]
    assert int(looked_up[0].split()[1]) >= 4


def test_sigterm_drains(tmp_path, start_server):
    path = str(tmp_path / "db.dat")
    make_database(path)
    server = start_server(path)
    idle = socket.create_connection(("127.0.0.1", server.port), timeout=10)
    busy = socket.create_connection(("127.0.0.1", server.port), timeout=10)
    body = json.dumps(["1.0.0.1", "10.0.0.1"]).encode()
    busy.sendall(b"POST /v1/ip HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body) + body[:5])
    time.sleep(0.2)
    server.signal(signal.SIGTERM)
    time.sleep(0.3)
    # The request begun before goes on and is answered, then its
    # connection closes; the idle one is closed at once.
    busy.sendall(body[5:])
    answer = b""
    while chunk := busy.recv(65536):
        answer += chunk
    assert answer.startswith(b"HTTP/1.1 200")
    assert b"Connection: close" in answer
    assert [a["index"] for a in json.loads(answer.split(b"\r\n\r\n", 1)[1])] == [2, 4]
    assert idle.recv(100) == b""
    assert server.process.wait(timeout=15) == 0
    with pytest.raises(OSError):
        socket.create_connection(("127.0.0.1", server.port), timeout=2)
    assert "stopped" in server.stderr()
