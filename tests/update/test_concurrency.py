"""norrith update beside other runs and other readers: two runs at once,
a lock held too long, a run killed in the middle of a download, and a new
release put live under norrithd while it answers."""
import fcntl
import http.client
import json
import os
import re
import signal
import subprocess
import threading
import time

import pytest

from conftest import NORRITH, NORRITHD, UPDATE_ENVIRONMENT, folder_state, run_update


def read(path):
    with open(path, "rb") as f:
        return f.read()


def start_update(*args):
    return subprocess.Popen([NORRITH, "update", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=UPDATE_ENVIRONMENT)


def test_two_runs_at_once(faults, releases, database):
    url = faults.plan("/slow.dat", (200, releases["B"], {"slow": 1.0}))
    runs = [start_update(url, database) for _ in range(2)]
    outcomes = [(p.wait(timeout=30), *p.communicate()) for p in runs]
    assert [rc for rc, _, _ in outcomes] == [0, 0], outcomes
    assert read(database) == releases["B"]
    # The one that waited fetched after the other: the same release again.
    assert all(": updated, records: " in out for _, out, _ in outcomes), outcomes
    assert faults.count("/slow.dat") == 2


def test_lock_held_too_long_names_its_holder(faults, releases, database):
    with open(database + ".lock", "r+") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        lock.truncate()
        lock.write(f"{os.getpid()}\n")
        lock.flush()
        before = folder_state(os.path.dirname(database))
        started = time.monotonic()
        r = run_update("--lock-timeout", "1", faults.plan("/b.dat", (200, releases["B"])), database)
        assert time.monotonic() - started >= 1
    assert r.returncode == 1 and f"held by process {os.getpid()}" in r.stderr, r.stderr
    assert faults.count("/b.dat") == 0
    assert folder_state(os.path.dirname(database)) == before


def test_killed_in_the_middle_of_a_download(faults, releases, database):
    folder = os.path.dirname(database)
    big = releases["B"] * 4
    url = faults.plan("/slow.dat", (200, big, {"slow": 10.0}))
    before = read(database)
    run = start_update(url, database)
    try:
        deadline = time.monotonic() + 10
        while not any(n.startswith(".qqwry.dat.update-") and os.path.getsize(os.path.join(folder, n)) > 0
                      for n in os.listdir(folder)):
            assert time.monotonic() < deadline, "no download began"
            time.sleep(0.02)
    finally:
        run.send_signal(signal.SIGKILL)
        run.wait()
    assert read(database) == before
    assert any(n.startswith(".qqwry.dat.update-") for n in os.listdir(folder))

    r = run_update(faults.plan("/b.dat", (200, releases["B"])), database)
    assert r.returncode == 0, r.stderr
    assert read(database) == releases["B"]
    assert sorted(os.listdir(folder)) == ["qqwry.dat", "qqwry.dat.lock", "qqwry.dat.previous", "qqwry.dat.state"]


@pytest.mark.skipif(not NORRITHD, reason="norrithd is not built")
def test_new_release_goes_live_under_norrithd(faults, releases, database, tmp_path):
    log = open(tmp_path / "norrithd.log", "w+b")
    server = subprocess.Popen([NORRITHD, "--listen", "127.0.0.1:0", "--threads", "2", database],
                              stderr=log, stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while not (m := re.search(rb"listening on 127\.0\.0\.1:(\d+)", (tmp_path / "norrithd.log").read_bytes())):
            assert server.poll() is None and time.monotonic() < deadline, "norrithd did not start"
            time.sleep(0.02)
        port = int(m.group(1))

        def release_served():
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            c.request("GET", "/v1/database")
            body = json.loads(c.getresponse().read())
            c.close()
            return body["last_record"]["org"]

        stopping = threading.Event()
        failures, answered = [], [0]

        def load():
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            try:
                while not stopping.is_set():
                    c.request("POST", "/v1/ip", body=json.dumps(["10.0.0.1", "10.4.0.9", "255.255.255.255"]))
                    r = c.getresponse()
                    body = json.loads(r.read())
                    if r.status != 200 or [a.get("index") for a in body] != [1, 5, 40]:
                        failures.append((r.status, body))
                    answered[0] += 1
            except Exception as e:  # a broken connection is a failure too
                failures.append(repr(e))
            finally:
                c.close()

        threads = [threading.Thread(target=load) for _ in range(3)]
        for t in threads:
            t.start()
        try:
            assert release_served() == "A"
            r = run_update(faults.plan("/b.dat", (200, releases["B"])), database)
            assert r.returncode == 0, r.stderr
            deadline = time.monotonic() + 10
            while release_served() != "B":
                assert time.monotonic() < deadline, "norrithd did not take the new release"
                time.sleep(0.02)
            served_before = answered[0]
            while answered[0] < served_before + 20:
                time.sleep(0.01)
        finally:
            stopping.set()
            for t in threads:
                t.join()
        assert failures == [] and answered[0] > 0
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=15)
        log.close()
