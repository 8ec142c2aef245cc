"""The exit codes of the tool: 1 for what cannot be served at start, with
a message naming it; 2 for a usage error."""
import subprocess

import pytest

from conftest import NORRITHD


def run(*args):
    done = subprocess.run([NORRITHD, *args], capture_output=True, timeout=30)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def test_database_that_cannot_be_served(tmp_path):
    missing = str(tmp_path / "missing.dat")
    code, _, err = run("--listen", "127.0.0.1:0", missing)
    assert code == 1 and missing in err
    broken = tmp_path / "broken.dat"
    broken.write_bytes(b"\x00" * 3)
    code, _, err = run("--listen", "127.0.0.1:0", str(broken))
    assert code == 1 and str(broken) in err and "not a valid" in err


def test_port_already_taken(server, database):
    """Another listener on the port is refused, not joined: the workers'
    shared sockets must not share it with another program."""
    code, _, err = run("--listen", f"127.0.0.1:{server.port}", database)
    assert code == 1 and f"cannot listen on 127.0.0.1:{server.port}" in err
    assert server.get("/healthz")[0] == 200


@pytest.mark.parametrize("args", [
    [],
    ["a.dat", "b.dat"],
    ["--bogus", "a.dat"],
    ["--listen", "localhost:80", "a.dat"],
    ["--listen", "127.0.0.1:65536", "a.dat"],
    ["--listen", "127.0.0.1", "a.dat"],
    ["--threads", "0", "a.dat"],
    ["--max-batch", "x", "a.dat"],
    ["--cors-origin", "https://a.example.net\r\nX-Injected: 1", "a.dat"],
    ["--threads"],
])
def test_usage_errors(args):
    code, out, err = run(*args)
    assert code == 2 and out == ""
    assert err.startswith("norrithd: ") and "Usage: norrithd" in err


def test_help_and_version():
    code, out, _ = run("--help")
    assert code == 0 and out.startswith("Usage: norrithd")
    for option in ("--listen", "--threads", "--max-batch", "--max-body", "--cors-origin"):
        assert option in out
    code, out, _ = run("--version")
    assert code == 0 and out.startswith("norrithd ")
