"""Texts and searches of a Database against a UTF-8 handle of the library
itself (through ctypes, $NORRITH_LIBRARY): the module opens GBK handles and
converts each text it hands out, and must give what such a handle gives."""

import ctypes
import os
import struct
import subprocess

import pytest

import norrith
from conftest import tool_path

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NORRITH_UTF8 = 1


class HandleRecord(ctypes.Structure):
    _fields_ = [("index", ctypes.c_uint32), ("first", ctypes.c_uint32), ("last", ctypes.c_uint32),
                ("region", ctypes.c_char_p), ("org", ctypes.c_char_p)]


class Utf8Handle:
    """norrith_open(path, NORRITH_UTF8) and its calls."""

    def __init__(self, path):
        library = os.environ.get("NORRITH_LIBRARY")
        if not library:
            pytest.fail("NORRITH_LIBRARY names no libnorrith: run the tests through ctest")
        self.lib = ctypes.CDLL(library)
        self.lib.norrith_open.argtypes = [ctypes.c_char_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_void_p),
                                          ctypes.c_char_p, ctypes.c_size_t]
        self.lib.norrith_close.argtypes = [ctypes.c_void_p]
        self.lib.norrith_count.argtypes = [ctypes.c_void_p]
        self.lib.norrith_count.restype = ctypes.c_uint32
        self.lib.norrith_get.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(HandleRecord)]
        self.lib.norrith_get.restype = ctypes.c_bool
        self.lib.norrith_search.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint,
                                            ctypes.POINTER(HandleRecord)]
        self.lib.norrith_search.restype = ctypes.c_uint32
        self.db = ctypes.c_void_p()
        assert self.lib.norrith_open(os.fsencode(path), NORRITH_UTF8, ctypes.byref(self.db), None, 0) == 0

    def close(self):
        self.lib.norrith_close(self.db)

    def records(self):
        record = HandleRecord()
        for index in range(1, self.lib.norrith_count(self.db) + 1):
            assert self.lib.norrith_get(self.db, index, ctypes.byref(record))
            yield (record.index, record.first, record.last, record.region.decode(), record.org.decode())

    def search(self, text, mode):
        found, record, start = [], HandleRecord(), 1
        encoded = text.encode("utf-8", "surrogatepass")
        while (start := self.lib.norrith_search(self.db, start, encoded, mode, ctypes.byref(record))) != 0:
            found.append(start)
            start += 1
        return found


def as_tuples(db):
    return [(r.index, int(r.first), int(r.last), r.region, r.org) for r in db]


def write_database(path, records):
    """A database of (first, last, region, org) records with inline texts in
    bytes, as given; a region of the form ("inside", n, k) returns (0x02) to
    byte k of record n's region, which may be inside one of its characters."""
    body = bytearray(8)
    places = []
    for first, last, region, org in records:
        places.append(len(body))
        body += struct.pack("<I", last)
        if isinstance(region, tuple):
            _, n, k = region
            body += b"\x02" + (places[n] + 4 + k).to_bytes(3, "little")
        else:
            body += region + b"\0"
        body += org + b"\0"
    first_entry = len(body)
    for (first, *_), place in zip(records, places):
        body += struct.pack("<I", first) + place.to_bytes(3, "little")
    body[0:8] = struct.pack("<II", first_entry, len(body) - 7)
    with open(path, "wb") as out:
        out.write(body)
    return str(path)


# GBK texts with what a UTF-8 handle shows as U+FFFD: a byte that begins no
# character, a lead byte at the end, a pair no character has; the euro sign
# as one byte; and a record whose region starts inside another's character.
ODD_RECORDS = [
    (0x00000000, 0x0000FFFF, b"\xb1\xb1\xbe\xa9\xca\xd0", b"example.net"),
    (0x00010000, 0x0001FFFF, b"a\x80b\xfe", b"x\xb0"),
    (0x00020000, 0x0002FFFF, b"\xa2\xa0\xaa\xa1z", b"\x81\x30\xb1\xb1"),
    (0x00030000, 0x0003FFFF, ("inside", 0, 1), b"EXAMPLE.net"),
    (0x00040000, 0xFFFFFFFF, ("inside", 0, 2), b""),
]
SEARCHES = ["北京", "京市", "\ufffd", "€", "b", "z", "北", "example.NET", "ก", "😀", "\udc80", "a€b"]
MODES = [1, 2, 3, 5, 9, 15]  # the flags of norrith_search: region 1, org 2, exact 4, ignore case 8


@pytest.fixture(scope="module")
def odd_path(tmp_path_factory):
    return write_database(tmp_path_factory.mktemp("odd") / "odd.dat", ODD_RECORDS)


def module_search(db, text, mode):
    fields = {1: "region", 2: "org", 3: "both"}[mode & 3]
    return [r.index for r in db.search(text, fields=fields, exact=bool(mode & 4), ignore_case=bool(mode & 8))]


def test_texts_and_searches_are_a_utf8_handles(odd_path):
    handle = Utf8Handle(odd_path)
    try:
        with norrith.open(odd_path) as db:
            assert as_tuples(db) == list(handle.records())
            # The texts hold what the file holds: U+FFFD stands only for bytes that are no character.
            assert db[2].region == "a€b\ufffd" and db[4].region == "本┦\ufffd"
            for text in SEARCHES:
                for mode in MODES:
                    assert module_search(db, text, mode) == handle.search(text, mode), (text, mode)
            assert module_search(db, "€", 1) == [2]
            assert module_search(db, "京市", 5) == [5]
    finally:
        handle.close()


def test_long_texts_convert_whole(tmp_path):
    region = "北京".encode("gbk") * 700 + b"\x80"  # longer than the module converts on its stack
    path = write_database(tmp_path / "long.dat", [(0, 0xFFFFFFFE, region, b"o" * 300), (0xFFFFFFFF, 0xFFFFFFFF, b"x", b"")])
    with norrith.open(path) as db:
        assert db[1].region == "北京" * 700 + "€"
        assert db[1].org == "o" * 300
        assert db.lookup("1.2.3.4") == db[1]


@pytest.fixture(scope="module")
def sample_path(tmp_path_factory):
    if not os.path.exists(os.environ.get("GEOIP_FILE", "/usr/share/tor/geoip")):
        pytest.skip("no GeoIP table for the sample (Debian package tor-geoipdb)")
    path = tmp_path_factory.mktemp("sample") / "sample.dat"
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "make-sample.sh"), str(path)], check=True,
                   env={**os.environ, "NORRITH": tool_path()}, capture_output=True)
    return str(path)


def test_every_record_of_the_sample_as_a_utf8_handle_gives_it(sample_path):
    handle = Utf8Handle(sample_path)
    try:
        with norrith.open(sample_path) as db:
            assert as_tuples(db) == list(handle.records())
            regions = {r.region for r in db}
            for text in sorted(regions)[:5] + ["中国", "國", "本网络"]:
                assert module_search(db, text, 3) == handle.search(text, 3), text
    finally:
        handle.close()
