"""Answers of GET /v1/ip, POST /v1/ip and GET /v1/search held against the
library's, as `norrith lookup` and `norrith search --format json` give them."""
import ipaddress
import json
import re
import socket
import struct
import subprocess
import time

import pytest

from conftest import NORRITH

ADDRESSES = [
    "0.0.0.0", "0.255.255.255",              # the first record, from the very first address
    "1.0.0.0", "1.0.0.255", "1.0.0.77",      # an aligned /24
    "1.0.1.0", "1.0.3.255", "1.0.2.128",     # a /24 and a /23 together
    "1.0.4.0", "9.255.255.255",              # gaps
    "10.0.0.0", "10.0.255.255", "10.0.128.1",
    "192.0.2.127", "192.0.2.128",
    "198.51.100.6", "198.51.100.7", "198.51.100.8",  # a single address between gaps
    "203.0.113.10", "203.0.113.200", "203.0.113.64", "203.0.113.9", "203.0.113.201",
    "255.255.254.255", "255.255.255.0", "255.255.255.255",
]


def library_answers(database, addresses):
    """The tool's JSON lines, one per address; error lines for misses."""
    done = subprocess.run([NORRITH, "lookup", "--format", "json", database, *addresses],
                          capture_output=True, check=False)
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


def expected_network(address, first, last):
    """The largest CIDR block that holds the address within first..last."""
    a = ipaddress.IPv4Address(address)
    for block in ipaddress.summarize_address_range(ipaddress.IPv4Address(first), ipaddress.IPv4Address(last)):
        if a in block:
            return str(block)
    raise AssertionError(f"{address} is not in {first}..{last}")


@pytest.fixture(scope="module")
def library(database):
    return dict(zip(ADDRESSES, library_answers(database, ADDRESSES)))


@pytest.mark.parametrize("address", ADDRESSES)
def test_get_answers_as_the_library(server, library, address):
    status, _, body = server.get(f"/v1/ip/{address}")
    want = library[address]
    if want["index"] is None:
        assert (status, body["code"]) == (404, "ADDRESS_NOT_FOUND")
        assert address in body["error"]
        return
    assert status == 200
    for field in ("address", "index", "first", "last", "region", "org"):
        assert body[field] == want[field], field
    assert body["network"] == expected_network(address, want["first"], want["last"])


def test_batch_keeps_order_and_errors_in_place(server, library):
    batch = ["203.0.113.201", "10.0.0.1x", "1.0.3.255", "01.0.0.1", "0.0.0.0", "198.51.100.7"]
    status, _, answers = server.post("/v1/ip", batch)
    assert status == 200
    assert len(answers) == len(batch)
    assert answers[0]["code"] == "ADDRESS_NOT_FOUND"
    assert answers[1]["code"] == "ADDRESS_INVALID"
    assert answers[3]["code"] == "ADDRESS_INVALID"
    for i in (2, 4, 5):
        assert answers[i] == server.get(f"/v1/ip/{batch[i]}")[2]
    assert [a.get("index") for a in answers] == [None, None, 3, None, 1, 6]


def test_empty_batch(server):
    assert server.post("/v1/ip", [])[:3:2] == (200, [])


def tool_search(database, text, *flags):
    done = subprocess.run([NORRITH, "search", "--format", "json", *flags, database, text],
                          capture_output=True, check=False)
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


@pytest.mark.parametrize("query, text, flags", [
    ("fields=region", "Region", []),
    ("fields=org", "example", ["--org"]),
    ("fields=region,org", "o", ["--both"]),
    ("fields=org&ignore_case=1", "ORG", ["--org", "--ignore-case"]),
    ("fields=region&exact=1", "Single", ["--exact"]),
    ("fields=region&exact=1", "Singl", ["--exact"]),
    ("fields=region", "测试", []),
])
def test_search_finds_what_the_library_finds(server, database, query, text, flags):
    from urllib.parse import quote
    status, _, body = server.get(f"/v1/search?text={quote(text)}&{query}")
    assert status == 200
    assert body["matches"] == tool_search(database, text, *flags)
    assert body["next"] is None


def test_search_pages(server, database):
    everything = tool_search(database, "o", "--both")
    assert len(everything) >= 5
    seen, start = [], 1
    while start is not None:
        status, _, page = server.get(f"/v1/search?text=o&start={start}&limit=2")
        assert status == 200 and len(page["matches"]) <= 2
        seen += page["matches"]
        start = page["next"]
    assert seen == everything


def test_database_names_the_release(server, database):
    status, _, info = server.get("/v1/database")
    assert status == 200
    assert info["path"] == database
    assert info["records"] == 8
    assert info["last_record"]["org"] == "A"
    assert info["size"] > 0 and info["loaded_at"].endswith("Z")


def test_keep_alive_and_pipelining(server):
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(b"GET /v1/ip/1.0.0.1 HTTP/1.1\r\nHost: x\r\n\r\n"
                  b"GET /v1/ip/10.0.0.1 HTTP/1.1\r\nHost: x\r\n\r\n"
                  b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        data = b""
        while data.count(b"HTTP/1.1 200") < 3 or not data.endswith(b"}"):
            chunk = s.recv(65536)
            assert chunk, data
            data += chunk
    bodies = [json.loads(part.split(b"\r\n\r\n", 1)[1]) for part in data.split(b"HTTP/1.1 ")[1:]]
    assert [b.get("index") for b in bodies] == [2, 4, None]


def read_answers(s, count):
    """The bodies of `count` answers read from socket `s`, by their Content-Length."""
    data, bodies = b"", []
    while len(bodies) < count:
        head_end = data.find(b"\r\n\r\n")
        if head_end >= 0:
            head = data[:head_end].decode("latin-1")
            length = int(re.search(r"(?im)^content-length: *(\d+)", head).group(1))
            if len(data) >= head_end + 4 + length:
                if not head.startswith("HTTP/1.1 100"):
                    bodies.append(json.loads(data[head_end + 4:head_end + 4 + length]))
                data = data[head_end + 4 + length:]
                continue
        chunk = s.recv(65536)
        assert chunk, data
        data += chunk
    return bodies


BATCH = json.dumps(["1.0.0.1", "10.0.0.1"]).encode()
POST = b"POST /v1/ip HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s" % (len(BATCH), BATCH)
GET = b"GET /v1/ip/1.0.0.1 HTTP/1.1\r\nHost: x\r\n\r\n"


@pytest.mark.parametrize("pieces", [
    [GET[:5], GET[5:30], GET[30:]],                          # the request line and headers cut anywhere
    [GET[:-2], GET[-2:]],                                    # the blank line last
    [POST[:POST.index(b"\r\n\r\n") + 4], POST[POST.index(b"\r\n\r\n") + 4:]],  # the body after the headers
    [POST[:-5], POST[-5:]],                                  # the body cut
    [GET + POST[:20], POST[20:] + GET[:10], GET[10:]],       # pipelined, each cut across the next
])
def test_requests_that_arrive_in_pieces(server, pieces):
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for piece in pieces:
            s.sendall(piece)
            time.sleep(0.05)
        count = b"".join(pieces).count(b"HTTP/1.1\r\n")
        bodies = read_answers(s, count)
    for body in bodies:
        assert body == server.get("/v1/ip/1.0.0.1")[2] or [a.get("index") for a in body] == [2, 4]


def test_expect_100_continue(server):
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        head = POST[:POST.index(b"\r\n\r\n")] + b"\r\nExpect: 100-continue\r\n\r\n"
        s.sendall(head)
        assert s.recv(65536).startswith(b"HTTP/1.1 100 Continue\r\n")
        s.sendall(BATCH + GET)
        batch, single = read_answers(s, 2)
    assert [a.get("index") for a in batch] == [2, 4]
    assert single == server.get("/v1/ip/1.0.0.1")[2]


@pytest.mark.parametrize("part", [
    GET[:10],                                    # within the request line
    POST[:POST.index(b"\r\n\r\n") + 4],          # the headers, no body
    POST[:-5],                                   # half a body
    GET + POST[:-5],                             # after an answer, within the next request
])
def test_a_client_gone_halfway_leaves_the_others_served(server, part):
    # Gone by a plain close and by a reset, with part of a request sent;
    # meanwhile another client's connection is open.
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as other:
        for reset in (False, True):
            s = socket.create_connection(("127.0.0.1", server.port), timeout=10)
            if reset:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.sendall(part)
            time.sleep(0.05)
            s.close()
        other.sendall(GET)
        assert read_answers(other, 1)[0] == server.get("/v1/ip/1.0.0.1")[2]
    assert server.get("/healthz")[0] == 200


def test_large_answer_to_a_slow_reader(start_server, database):
    # An answer far larger than the socket takes at once is sent in parts
    # as the client reads, and the connection goes on after it.
    server = start_server(database)
    batch = json.dumps(["1.0.0.1"] * 1000).encode()
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.settimeout(10)
        s.connect(("127.0.0.1", server.port))
        s.sendall(b"POST /v1/ip HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s" % (len(batch), batch) + GET)
        time.sleep(0.3)
        answers, single = read_answers(s, 2)
    assert len(answers) == 1000 and all(a == single for a in answers)
