"""Every error the module raises, and hostile input that must not crash it."""

import errno
import ipaddress
import os
import pathlib
import random

import pytest

import norrith


def test_a_missing_file_raises_file_not_found_with_its_path(tmp_path):
    missing = str(tmp_path / "no-such.dat")
    with pytest.raises(FileNotFoundError) as raised:
        norrith.open(missing)
    assert raised.value.filename == missing and "no-such.dat" in str(raised.value)


def test_a_file_that_cannot_be_read_raises_oserror(tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        norrith.open(tmp_path)  # a folder
    assert raised.value.errno == errno.EISDIR and str(tmp_path) in str(raised.value)


@pytest.mark.parametrize("content", [b"", b"\0" * 8, b"not a database at all", bytes(range(256)) * 4])
def test_a_file_that_is_no_database_raises_invalid_database_error(tmp_path, content):
    path = tmp_path / "bad.dat"
    path.write_bytes(content)
    with pytest.raises(norrith.InvalidDatabaseError, match="bad.dat"):
        norrith.open(path)
    assert issubclass(norrith.InvalidDatabaseError, ValueError)


def test_bad_arguments_to_open(small_path):
    with pytest.raises(ValueError, match="encoding"):
        norrith.open(small_path, encoding="latin-1")
    with pytest.raises(TypeError):
        norrith.open(None)
    with pytest.raises(ValueError):
        norrith.open(small_path + "\0x")


@pytest.mark.parametrize("address,message", [
    ("1.2.3", "'1.2.3' is not an IPv4 address"),
    ("1.2.3.4.5", "is not an IPv4 address"),
    ("256.0.0.1", "is not an IPv4 address"),
    ("01.2.3.4", "is not an IPv4 address"),
    (" 1.2.3.4", "is not an IPv4 address"),
    ("1.2.3.4\n", "is not an IPv4 address"),
    ("", "is not an IPv4 address"),
    ("1..2.3", "is not an IPv4 address"),
    ("1.2.3.", "is not an IPv4 address"),
    ("1.2.3.1000", "is not an IPv4 address"),
    ("1234.1.1.1", "is not an IPv4 address"),
    ("1.2.3.+4", "is not an IPv4 address"),
    ("100.200.300.1", "is not an IPv4 address"),
    ("١.٢.٣.٤", "is not an IPv4 address"),
    ("::1", "IPv4 addresses only"),
    ("::ffff:192.0.2.1", "IPv4 addresses only"),
    (ipaddress.IPv6Address("2001:db8::1"), "IPv4 addresses only"),
    (-1, "run from 0 to 4294967295"),
    (2**32, "run from 0 to 4294967295"),
    (2**100, "run from 0 to 4294967295"),
])
def test_a_bad_address_raises_value_error_naming_it(db, address, message):
    with pytest.raises(ValueError, match=message.replace(".", r"\.")) as raised:
        db.lookup(address)
    assert repr(address) in str(raised.value)
    with pytest.raises(ValueError, match=message.replace(".", r"\.")):
        db.lookup_many(["192.0.2.1", address])


@pytest.mark.parametrize("address", [None, 1.5, b"1.2.3.4", ["1.2.3.4"], ipaddress.IPv4Network("10.0.0.0/8")])
def test_an_address_of_another_type_raises_type_error(db, address):
    with pytest.raises(TypeError):
        db.lookup(address)
    with pytest.raises(TypeError):
        db.lookup_many([address])


def test_lookup_many_takes_an_iterable(db):
    with pytest.raises(TypeError):
        db.lookup_many(None)
    with pytest.raises(TypeError):
        db.lookup_many(42)


def test_a_closed_database_raises_value_error(small_path):
    db = norrith.open(small_path)
    records = iter(db)
    matches = db.search("example", fields="org")
    assert next(matches).index == 3 and next(records).index == 1
    db.close()
    db.close()  # twice is fine
    calls = [lambda: db.lookup("1.2.3.4"), lambda: db.lookup_many(["1.2.3.4"]), lambda: len(db),
             lambda: db[1], lambda: iter(db), lambda: db.search("x"), lambda: next(records),
             lambda: next(matches), lambda: db.__enter__()]
    for call in calls:
        with pytest.raises(ValueError, match="closed"):
            call()
    with norrith.open(small_path) as db:
        pass
    with pytest.raises(ValueError, match="closed"):
        db.lookup(1)


def test_records_cannot_be_made_from_anything(db):
    with pytest.raises(TypeError):
        norrith.Record(1, "1.2.3.4", "1.2.3.4", None, "x")
    with pytest.raises(ValueError):
        norrith.Record(1, "1.2.3.4", "::1", "x", "x")
    with pytest.raises(TypeError):
        norrith.Database.__new__(norrith.Database)
    with pytest.raises(TypeError):
        type(iter(db))()


def test_hostile_files_open_or_raise_and_never_crash(small_path, tmp_path):
    original = pathlib.Path(small_path).read_bytes()
    rng = random.Random(1213)
    path = tmp_path / "hostile.dat"
    for round in range(300):
        data = bytearray(original)
        if round % 10 == 0:
            data = data[: rng.randrange(len(data))]
        for _ in range(rng.randrange(1, 8)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        path.write_bytes(bytes(data))
        for encoding in ("utf-8", "gbk"):
            try:
                db = norrith.open(path, encoding=encoding)
            except (norrith.InvalidDatabaseError, OSError):
                continue
            with db:
                records = list(db)
                assert len(records) == len(db)
                db.lookup_many([int.from_bytes(os.urandom(4), "big") for _ in range(64)])
                for record in records[:4]:
                    db.lookup(record.first)
                list(db.search("示例", fields="both", ignore_case=True))
