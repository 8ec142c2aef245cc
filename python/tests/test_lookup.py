"""Lookups, records by number and Record values, against the tool's answers."""

import ipaddress
import pickle
import random

import pytest

import norrith
from conftest import RECORDS, run_tool

# The ends of each range, the gap, and the ends of the address space.
ADDRESSES = ["0.0.0.0", "9.255.255.255", "10.0.0.0", "10.128.0.1", "11.0.0.255", "11.0.1.0", "11.0.2.0",
             "11.0.2.1", "100.64.0.1", "192.0.1.255", "192.0.2.0", "192.0.2.255", "192.0.3.0", "255.255.255.255"]


def as_tuple(record):
    return None if record is None else (record.index, str(record.first), str(record.last), record.region, record.org)


def test_lookup_answers_as_the_tool(db, small_path):
    expected = [None if answer["index"] is None else
                (answer["index"], answer["first"], answer["last"], answer["region"], answer["org"])
                for answer in run_tool("lookup", "--format", "json", small_path, *ADDRESSES)]
    assert [as_tuple(db.lookup(address)) for address in ADDRESSES] == expected
    assert [as_tuple(record) for record in db.lookup_many(ADDRESSES)] == expected
    assert None in expected  # the gap


def test_an_address_reads_alike_as_str_int_and_ipv4address(db):
    for text in ADDRESSES:
        number = int(ipaddress.IPv4Address(text))
        answer = db.lookup(text)
        assert db.lookup(number) == answer
        assert db.lookup(ipaddress.IPv4Address(text)) == answer
    mixed = ["192.0.2.1", 0xC0000201, ipaddress.IPv4Address("192.0.2.1"), "11.0.2.1"]
    assert db.lookup_many(mixed) == [db.lookup("192.0.2.1")] * 3 + [None]
    assert db.lookup_many(iter(ADDRESSES)) == db.lookup_many(ADDRESSES)
    assert db.lookup_many([]) == []


def test_every_record_round_trips_through_its_ends(db):
    records = list(db)
    assert len(records) == len(RECORDS) == len(db)
    for record in records:
        assert db.lookup(record.first) == record
        assert db.lookup(record.last) == record
    assert db.lookup_many([r.first for r in records] + [r.last for r in records]) == records + records


def test_records_by_number(db):
    assert [db[n] for n in range(1, len(db) + 1)] == list(db)
    assert db[1].index == 1 and db[1].region == "保留地址"
    assert db[-1] == db[len(db)] and db[-len(db)] == db[1]
    for outside in (0, len(db) + 1, -len(db) - 1, 2**40, -2**40):
        with pytest.raises(IndexError):
            db[outside]
    with pytest.raises(TypeError):
        db["1"]


def test_record_fields_and_value_semantics(db):
    record = db.lookup("192.0.2.7")
    assert record.index == 6
    assert record.first == ipaddress.IPv4Address("192.0.2.0")
    assert record.last == ipaddress.IPv4Address("192.0.2.255")
    assert (record.region, record.org) == ("测试网络", "example.com")
    assert record._asdict() == {"index": 6, "first": record.first, "last": record.last,
                                "region": "测试网络", "org": "example.com"}
    copy = norrith.Record(6, "192.0.2.0", 0xC00002FF, "测试网络", "example.com")
    assert copy == record and hash(copy) == hash(record) and len({copy, record}) == 1
    assert copy != norrith.Record(6, "192.0.2.0", 0xC00002FF, "测试网络", "example.net")
    assert copy != norrith.Record(7, "192.0.2.0", 0xC00002FF, "测试网络", "example.com")
    assert record != (6, record.first, record.last, record.region, record.org)
    assert repr(record) == ("Record(index=6, first=IPv4Address('192.0.2.0'), last=IPv4Address('192.0.2.255'), "
                            "region='测试网络', org='example.com')")
    with pytest.raises(AttributeError):
        record.org = "changed"
    assert pickle.loads(pickle.dumps(record)) == record


def test_records_outlive_their_database(small_path):
    with norrith.open(small_path) as db:
        found = db.lookup_many(ADDRESSES)
        first = db[1]
    assert (first.region, first.org) == ("保留地址", "本网络")
    assert (found[-1].index, found[-1].region, found[-1].org) == (7, "未分配地址", "")


def test_gbk_gives_the_file_texts_as_bytes(small_path):
    with norrith.open(small_path) as utf8, norrith.open(small_path, encoding="gbk") as gbk:
        assert gbk.encoding == "gbk" and utf8.encoding == "utf-8"
        for ours, theirs in zip(gbk, utf8):
            assert ours.region == theirs.region.encode("gbk") and ours.org == theirs.org.encode("gbk")
        assert gbk.lookup("11.0.2.0").region == "北京市".encode("gbk")


def test_path_size_and_repr(small_path, tmp_path):
    import os
    import pathlib

    with norrith.Database(pathlib.Path(small_path)) as db:
        assert db.path == small_path
        assert db.size == os.path.getsize(small_path)
        assert "7 records" in repr(db) and not db.closed
    assert db.closed and "closed" in repr(db)
    with norrith.open(os.fsencode(small_path)) as db:
        assert db.path == os.fsencode(small_path)


def test_the_module_reads_well_in_help():
    import pydoc

    text = pydoc.render_doc(norrith)
    for name in ("lookup_many", "search", "InvalidDatabaseError", "Record", "open"):
        assert name in text
    for function in (norrith.open, norrith.Database.lookup, norrith.Database.lookup_many, norrith.Database.search,
                     norrith.Database.close, norrith.Record._asdict):
        assert function.__doc__


def test_text_addresses_read_as_ipaddress_reads_them(db):
    rng = random.Random(7)
    pieces = ["0", "1", "9", "10", "99", "100", "199", "255", "256", "300", "999", "00", "01", "010", "0255",
              "", " ", "+1", "-1", "a", "٣"]
    texts = [".".join(rng.choice(pieces) for _ in range(rng.choice((3, 4, 4, 4, 5)))) for _ in range(20_000)]
    texts += [".".join(str(rng.randrange(256)) for _ in range(4)) for _ in range(2_000)]
    for text in texts:
        try:
            expected = int(ipaddress.IPv4Address(text))
        except ValueError:
            expected = None
        try:
            ours = db.lookup(text)
        except ValueError:
            assert expected is None, text
        else:
            assert expected is not None, text
            assert ours == db.lookup(expected), text
