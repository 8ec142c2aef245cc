"""Databases for the tests, made by the norrith tool of the build tree
($NORRITH_TOOL), from invented records."""

import json
import os
import subprocess

import pytest

# Ascending, with a gap (11.0.2.1 to 192.0.1.255) that no record holds; two
# records share a region; the org texts differ only in letter case; one
# record is a single address; one org is empty.
RECORDS = [
    ("0.0.0.0", "9.255.255.255", "保留地址", "本网络"),
    ("10.0.0.0", "10.255.255.255", "局域网", "Example LAN"),
    ("11.0.0.0", "11.0.0.255", "示例网络", "example.net"),
    ("11.0.1.0", "11.0.1.255", "示例网络", "EXAMPLE.NET"),
    ("11.0.2.0", "11.0.2.0", "北京市", "example.org"),
    ("192.0.2.0", "192.0.2.255", "测试网络", "example.com"),
    ("192.0.3.0", "255.255.255.255", "未分配地址", ""),
]


def tool_path():
    tool = os.environ.get("NORRITH_TOOL")
    if not tool:
        pytest.fail("NORRITH_TOOL names no norrith tool: run the tests through ctest")
    return tool


def run_tool(*args):
    """The tool's JSON lines, one object each."""
    done = subprocess.run([tool_path(), *args], capture_output=True, text=True)
    assert done.returncode in (0, 1), done.stderr
    return [json.loads(line) for line in done.stdout.splitlines()]


def make_database(path, records):
    lines = "".join("\t".join(record) + "\n" for record in records)
    subprocess.run([tool_path(), "make", "-", str(path)], input=lines.encode(), check=True)
    return str(path)


@pytest.fixture(scope="session")
def small_path(tmp_path_factory):
    return make_database(tmp_path_factory.mktemp("db") / "small.dat", RECORDS)


@pytest.fixture
def db(small_path):
    import norrith

    with norrith.open(small_path) as opened:
        yield opened
