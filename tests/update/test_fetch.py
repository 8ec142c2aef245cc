"""Releases that norrith update takes: a first fetch, no second download
when nothing changed, compressed releases, HTTPS with a private CA,
retries that end well, and the rollback."""
import gzip
import hashlib
import io
import json
import lzma
import os
import ssl
import subprocess
import zipfile

import pytest

from conftest import FaultServer, folder_state, run_update


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_first_fetch_then_unchanged_is_not_downloaded_again(nginx, releases, tmp_path):
    nginx.publish("first.dat", releases["A"])
    path = str(tmp_path / "qqwry.dat")
    r = run_update(nginx.url("first.dat"), path)
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith(f"{path}: updated, records: none -> 40, last record: ") and r.stdout.endswith("\tA\n")
    assert read(path) == releases["A"]
    assert sorted(os.listdir(tmp_path)) == ["qqwry.dat", "qqwry.dat.lock", "qqwry.dat.state"]
    before = folder_state(tmp_path)
    mtime = os.stat(path).st_mtime_ns

    r = run_update("--format", "json", nginx.url("first.dat"), path)
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout) == {"file": path, "url": nginx.url("first.dat"), "result": "up to date"}
    assert folder_state(tmp_path) == before and os.stat(path).st_mtime_ns == mtime
    served = [line for line in nginx.log() if line[1] == "/first.dat"]
    assert [(s[2], int(s[3]) > 0) for s in served[-2:]] == [("200", True), ("304", False)]


def test_new_release_replaces_and_keeps_the_one_before(nginx, releases, tmp_path):
    path = str(tmp_path / "qqwry.dat")
    nginx.publish("next.dat", releases["A"])
    assert run_update(nginx.url("next.dat"), path).returncode == 0
    nginx.publish("next.dat", releases["B"])
    r = run_update("--format", "json", nginx.url("next.dat"), path)
    assert r.returncode == 0, r.stderr
    out = json.loads(r.stdout)
    assert out["result"] == "updated" and out["old_records"] == 40 and out["new_records"] == 40
    assert out["last_record"]["org"] == "B"
    # As diff --summary counts them, between the files as the run leaves
    # them: it counts after the rename.
    assert f"changed ranges: {out['changed_ranges']}\n" in summary(path) and out["changed_ranges"] > 0
    assert read(path) == releases["B"] and read(path + ".previous") == releases["A"]


def summary(path):
    """diff --summary of FILE.previous against FILE."""
    return subprocess.run([os.environ.get("NORRITH", "norrith"), "diff", "--summary", path + ".previous", path],
                          capture_output=True, text=True).stdout


def zipped(data):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("README.txt", "the release of example.net\n")
        z.writestr("release/qqwry.dat", data)
    return out.getvalue()


@pytest.mark.parametrize("form,pack", [("gzip", gzip.compress), ("xz", lzma.compress), ("zip", zipped)])
def test_compressed_release(form, pack, faults, releases, tmp_path):
    # A name that says nothing: the form is told by the content.
    packed = pack(releases["B"])
    url = faults.plan("/latest", (200, packed))
    path = str(tmp_path / "qqwry.dat")
    r = run_update("--sha256", hashlib.sha256(packed).hexdigest(), url, path)
    assert r.returncode == 0, r.stderr
    assert read(path) == releases["B"]
    assert sorted(os.listdir(tmp_path)) == ["qqwry.dat", "qqwry.dat.lock", "qqwry.dat.state"]


def test_checksum_list_that_matches(faults, releases, tmp_path):
    url = faults.plan("/files/qqwry.dat.gz", (200, gzip.compress(releases["B"])))
    listed = (f"{'0' * 64}  other.dat\n"
              f"{hashlib.sha256(gzip.compress(releases['B'])).hexdigest()} *qqwry.dat.gz\n")
    sums = faults.plan("/files/SHA256SUMS", (200, listed.encode()))
    r = run_update("--sha256-url", sums, url, str(tmp_path / "qqwry.dat"))
    assert r.returncode == 0, r.stderr


def test_service_unavailable_twice_then_served(faults, releases, database):
    url = faults.plan("/busy.dat", (503, b"busy"), (503, b"busy"), (200, releases["B"]))
    r = run_update(url, database)
    assert r.returncode == 0, r.stderr
    assert faults.count("/busy.dat") == 3 and read(database) == releases["B"]


def test_redirects_are_followed(faults, releases, tmp_path):
    target = faults.plan("/moved/qqwry.dat", (200, releases["B"]))
    url = faults.plan("/qqwry.dat", (301, b"", {"location": target}))
    r = run_update(url, str(tmp_path / "qqwry.dat"))
    assert r.returncode == 0, r.stderr


def test_https_needs_the_private_ca(tmp_path, releases):
    key, cert = str(tmp_path / "key.pem"), str(tmp_path / "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", key,
                    "-out", cert, "-subj", "/CN=mirror.example.net", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = FaultServer(context)
    try:
        url = server.plan("/qqwry.dat", (200, releases["B"]))
        path = str(tmp_path / "db" / "qqwry.dat")
        os.mkdir(os.path.dirname(path))
        r = run_update("--retries", "0", url, path)
        assert r.returncode == 1 and url in r.stderr and "certificate" in r.stderr, r.stderr
        assert os.listdir(os.path.dirname(path)) == ["qqwry.dat.lock"]
        r = run_update("--cacert", cert, url, path)
        assert r.returncode == 0, r.stderr
        assert read(path) == releases["B"]
    finally:
        server.stop()


def test_rollback_swaps_with_the_release_before(faults, releases, database):
    url = faults.plan("/b.dat", (200, releases["B"], {"etag": '"b"'}))
    assert run_update(url, database).returncode == 0
    r = run_update("--rollback", database)
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith(f"{database}: rolled back, records: 40 -> 40, changed ranges: ")
    assert read(database) == releases["A"] and read(database + ".previous") == releases["B"]
    changed = r.stdout.split("changed ranges: ")[1].split(",")[0]
    assert int(changed) > 0 and f"changed ranges: {changed}\n" in summary(database)
    # The release rolled back from is not fetched again until it changes.
    assert run_update(url, database).stdout == f"{database}: up to date\n"
    assert read(database) == releases["A"]
    # Rolled back again: the newer one is back.
    assert run_update("--rollback", database).returncode == 0
    assert read(database) == releases["B"]


def test_rollback_without_a_release_before(tmp_path):
    r = run_update("--rollback", str(tmp_path / "qqwry.dat"))
    assert r.returncode == 1 and "qqwry.dat.previous: no release before" in r.stderr, r.stderr


@pytest.mark.parametrize("args,message", [
    (["http://127.0.0.1:1/a.dat"], "usage: norrith update"),
    (["ftp://127.0.0.1/a.dat", "x.dat"], "is not an http:// or https:// URL"),
    (["--sha256", "12", "http://127.0.0.1:1/a.dat", "x.dat"], "not 64 hexadecimal digits"),
    (["--max-size", "10X", "http://127.0.0.1:1/a.dat", "x.dat"], "no size"),
    (["--rollback", "--retries", "2", "x.dat"], "--rollback fetches nothing"),
])
def test_usage_errors(args, message, tmp_path):
    r = run_update(*args, cwd=tmp_path)
    assert r.returncode == 2 and message in r.stderr, r.stderr
    assert os.listdir(tmp_path) == []
