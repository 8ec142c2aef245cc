"""Every error status, each with its JSON body, and the limits of the
requests: the server runs with --max-batch 6 and --max-body 4096."""
import json
import socket
import time

import pytest


def raw_exchange(server, data, timeout=10):
    """Sends `data` on a connection of its own and reads until it closes."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        while True:
            try:
                chunk = s.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            got += chunk
    return got


def status_and_body(response):
    head, _, body = response.partition(b"\r\n\r\n")
    return int(head.split(b" ")[1]), head, json.loads(body)


@pytest.mark.parametrize("method, path, body, status, code", [
    ("GET", "/v1/ip/1.2.3", None, 400, "ADDRESS_INVALID"),
    ("GET", "/v1/ip/256.0.0.1", None, 400, "ADDRESS_INVALID"),
    ("GET", "/v1/ip/1.2.3.4.5", None, 400, "ADDRESS_INVALID"),
    ("GET", "/v1/ip/", None, 400, "ADDRESS_INVALID"),
    ("GET", "/v1/ip/9.0.0.1", None, 404, "ADDRESS_NOT_FOUND"),
    ("GET", "/v2/ip/1.0.0.1", None, 404, "NOT_FOUND"),
    ("GET", "/", None, 404, "NOT_FOUND"),
    ("POST", "/v1/ip", '{"a": 1}', 400, "BATCH_INVALID"),
    ("POST", "/v1/ip", "not json", 400, "BATCH_INVALID"),
    ("POST", "/v1/ip", '["1.0.0.1", ', 400, "BATCH_INVALID"),
    ("POST", "/v1/ip", '["1.0.0.1"] []', 400, "BATCH_INVALID"),
    ("POST", "/v1/ip", json.dumps(["1.0.0.1"] * 7), 413, "BATCH_TOO_LARGE"),
    ("GET", "/v1/search", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=a&limit=10001", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=a&limit=0", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=a&fields=city", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=a&exact=yes", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=%ZZ", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=%FF", None, 400, "SEARCH_INVALID"),
    ("GET", "/v1/search?text=a%00b", None, 400, "SEARCH_INVALID"),
])
def test_error_answers(server, method, path, body, status, code):
    got, response, answer = server.request(method, path, body=body)
    assert (got, answer["code"]) == (status, code)
    assert isinstance(answer["error"], str) and answer["error"]
    assert response.getheader("Content-Type") == "application/json"


def test_batch_error_names_the_first_bad_element(server):
    status, _, answer = server.post("/v1/ip", ["1.0.0.1", "x", 7, None])
    assert status == 400
    assert "element 2 " in answer["error"]


@pytest.mark.parametrize("method, path, allow", [
    ("POST", "/v1/ip/1.0.0.1", "GET"),
    ("GET", "/v1/ip", "POST"),
    ("PUT", "/v1/ip", "POST"),
    ("DELETE", "/v1/search?text=a", "GET"),
    ("POST", "/metrics", "GET"),
    ("POST", "/healthz", "GET"),
])
def test_known_path_with_another_method(server, method, path, allow):
    status, response, answer = server.request(method, path, body="[]" if method != "GET" else None)
    assert (status, answer["code"]) == (405, "METHOD_NOT_ALLOWED")
    assert response.getheader("Allow") == allow


@pytest.mark.parametrize("addresses", [600, 200_000])
def test_body_over_max_body(server, addresses):
    """Refused from its Content-Length; a client still sending the body
    reads the refusal all the same."""
    status, _, answer = server.post("/v1/ip", json.dumps(["1.0.0.1"] * addresses))
    assert (status, answer["code"]) == (413, "BODY_TOO_LARGE")


def test_headers_over_8_kib(server):
    response = raw_exchange(server, b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 9000 + b"\r\n\r\n")
    status, _, answer = status_and_body(response)
    assert (status, answer["code"]) == (431, "HEADERS_TOO_LARGE")


def test_headers_just_under_8_kib(server):
    response = raw_exchange(server, b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Big: "
                            + b"a" * 7000 + b"\r\n\r\n")
    assert status_and_body(response)[0] == 200


@pytest.mark.parametrize("request_bytes", [
    b"GARBAGE\r\n\r\n",
    b"GET /healthz HTTP/9.9\r\n\r\n",
    b"GET /healthz HTTP/1.1\r\nContent-Length: x\r\n\r\n",
    b"GET /healthz HTTP/1.1\r\nNo colon here\r\n\r\n",
])
def test_malformed_request(server, request_bytes):
    status, _, answer = status_and_body(raw_exchange(server, request_bytes))
    assert (status, answer["code"]) == (400, "BAD_REQUEST")


def test_cors_only_for_requests_with_an_origin(server):
    _, response, _ = server.get("/v1/ip/1.0.0.1", headers={"Origin": "https://other.example.net"})
    assert response.getheader("Access-Control-Allow-Origin") == "https://app.example.net"
    assert response.getheader("Vary") == "Origin"
    _, response, _ = server.get("/v1/ip/1.0.0.1")
    assert response.getheader("Access-Control-Allow-Origin") is None


def test_slow_headers_are_cut_off(server):
    """A client that has begun a request and trickles its headers is closed
    once the header timeout (10 s) has passed; a request on time is not."""
    begun = time.monotonic()
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as s:
        s.sendall(b"GET /healthz HTTP/1.1\r\n")
        closed = None
        while time.monotonic() - begun < 20:
            try:
                s.sendall(b"X: y\r\n")
                s.settimeout(1)
                data = s.recv(65536)
                if not data or data.startswith(b"HTTP/1.1 408"):
                    closed = time.monotonic() - begun
                    break
            except socket.timeout:
                continue
            except (BrokenPipeError, ConnectionResetError):
                closed = time.monotonic() - begun
                break
    assert closed is not None and 9 <= closed <= 15, closed
    assert server.get("/healthz")[0] == 200
