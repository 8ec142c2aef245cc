"""Releases and answers that norrith update refuses: each leaves the
database byte for byte as it was, its state file unchanged, and no file
behind in its folder."""
import gzip
import io
import json
import os
import resource
import subprocess
import sys
import zipfile

import pytest

from conftest import NORRITH, UPDATE_ENVIRONMENT, folder_state, run_update


def zipped(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
    return out.getvalue()


def sha256sum_line(data, name):
    import hashlib
    return f"{hashlib.sha256(data).hexdigest()}  {name}\n".encode()


# Each case: the answers the server plans for /release, options, and what
# the message must say.
CASES = {
    "not found": (lambda r: [(404, b"no such release")], [], "HTTP 404"),
    "server error after its retries": (lambda r: [(500, b"broken")], ["--retries", "2"],
                                       "HTTP 500 Internal Server Error (after 2 retries)"),
    "body cut short": (lambda r: [(200, r["B"], {"short": True})], ["--retries", "1"], "transfer closed"),
    "not a database": (lambda r: [(200, b"<html>a login page</html>" * 40)], [], "not a database"),
    "checksum mismatch": (lambda r: [(200, r["B"])], ["--sha256", "ab" * 32], "checksum mismatch"),
    "shrink": (lambda r: [(200, r["small"])], [], "fewer than half"),
    "over --max-size": (lambda r: [(200, r["B"])], ["--max-size", "1K"], "too large"),
    "gzip bomb": (lambda r: [(200, gzip.compress(b"\0" * (16 << 20), 6))], ["--max-size", "1M"], "too large"),
    "zip of two databases": (lambda r: [(200, zipped({"a.dat": r["B"], "b.dat": r["C"]}))], [],
                             "more than one .dat"),
    "redirect to another scheme": (lambda r: [(302, b"", {"location": "ftp://127.0.0.1/release"})], [],
                                   "Protocol \"ftp\" not supported"),
}


@pytest.mark.parametrize("case", CASES)
def test_refused_release_changes_nothing(case, database, faults, releases):
    answers, options, message = CASES[case]
    url = faults.plan("/release", *answers(releases))
    folder = os.path.dirname(database)
    before = folder_state(folder)
    r = run_update(*options, url, database)
    assert r.returncode == 1, (r.stdout, r.stderr)
    assert message in r.stderr and url in r.stderr, r.stderr
    assert r.stdout == ""
    assert folder_state(folder) == before


def test_server_error_is_retried_and_client_error_is_not(database, faults):
    for status, retries, tries in [(503, "3", 4), (404, "3", 1)]:
        url = faults.plan(f"/{status}", (status, b"no"))
        assert run_update("--retries", retries, url, database).returncode == 1
        assert faults.count(f"/{status}") == tries


def test_checksum_list_that_does_not_match(database, faults, releases):
    url = faults.plan("/qqwry.dat", (200, releases["B"]))
    listed = sha256sum_line(releases["C"], "qqwry.dat") + sha256sum_line(releases["B"], "other.dat")
    sums = faults.plan("/SHA256SUMS", (200, listed))
    before = folder_state(os.path.dirname(database))
    r = run_update("--sha256-url", sums, url, database)
    assert r.returncode == 1 and "checksum mismatch" in r.stderr, r.stderr
    assert folder_state(os.path.dirname(database)) == before


NO_SPACE_RUN = r"""
import json, os, subprocess, sys
folder, size, url, norrith = sys.argv[1:5]
files = {}
for name in os.listdir(folder):
    with open(os.path.join(folder, name), "rb") as f:
        files[name] = f.read()
subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder], check=True)
for name, data in files.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
def state():
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = "lock" if name.endswith(".lock") else f.read().hex()
    return out
before = state()
r = subprocess.run([norrith, "update", url, os.path.join(folder, "qqwry.dat")], capture_output=True, text=True)
print(json.dumps({"rc": r.returncode, "err": r.stderr, "same": state() == before}))
"""


def test_no_space_left(database, faults, releases):
    """On a small tmpfs where the machine lets the test mount one (in a
    mount namespace of its own); else under a file-size limit."""
    url = faults.plan("/big.dat", (200, releases["B"] + b"\0" * (256 << 10)))
    folder = os.path.dirname(database)
    used = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
    try:
        r = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable, "-c", NO_SPACE_RUN,
                            folder, str(used + (64 << 10)), url, NORRITH],
                           capture_output=True, text=True, timeout=60, env=UPDATE_ENVIRONMENT)
        outcome = json.loads(r.stdout) if r.returncode == 0 else None
    except (OSError, ValueError):
        outcome = None
    if outcome is not None:
        assert outcome["rc"] == 1 and "No space left on device" in outcome["err"], outcome
        assert outcome["same"], outcome
        return

    before = folder_state(folder)
    limit = len(releases["B"]) + (64 << 10)
    r = run_update(url, database,
                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
    assert r.returncode == 1 and "cannot write the release" in r.stderr, r.stderr
    assert folder_state(folder) == before
