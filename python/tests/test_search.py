"""search in every mode, against the tool's answers."""

import itertools

import pytest

import norrith
from conftest import run_tool

MODES = list(itertools.product(["region", "org", "both"], [False, True], [False, True]))
TEXTS = ["示例", "示例网络", "example.net", "EXAMPLE", "Example LAN", "example", "本网络", "无此地", "e"]


def tool_search(path, text, fields, exact, ignore_case):
    flags = {"region": [], "org": ["--org"], "both": ["--both"]}[fields]
    flags += ["--exact"] * exact + ["--ignore-case"] * ignore_case
    return [answer["index"] for answer in run_tool("search", "--format", "json", path, text, *flags)]


@pytest.mark.parametrize("fields,exact,ignore_case", MODES)
def test_search_finds_what_the_tool_finds(db, small_path, fields, exact, ignore_case):
    for text in TEXTS:
        found = [r.index for r in db.search(text, fields=fields, exact=exact, ignore_case=ignore_case)]
        assert found == tool_search(small_path, text, fields, exact, ignore_case), text


def test_search_gives_records_and_starts_where_asked(db):
    assert list(db.search("示例网络", exact=True)) == [db[3], db[4]]
    assert [r.index for r in db.search("example", fields="org", start=4)] == [5, 6]
    assert [r.index for r in db.search("EXAMPLE.NET", fields="org", ignore_case=True, start=3)] == [3, 4]
    assert list(db.search("example", fields="org", start=len(db) + 1)) == []
    assert list(db.search("")) == []
    assert list(db.search("ก")) == []  # no such character in GBK


def test_search_on_a_gbk_database_takes_bytes_or_str(small_path):
    with norrith.open(small_path, encoding="gbk") as gbk:
        as_bytes = list(gbk.search("示例".encode("gbk")))
        assert [r.index for r in as_bytes] == [3, 4]
        assert list(gbk.search("示例")) == as_bytes
        assert as_bytes[0].org == b"example.net"
        assert list(gbk.search("ก")) == []


def test_search_arguments_are_checked(db):
    with pytest.raises(ValueError, match="fields"):
        db.search("x", fields="city")
    with pytest.raises(ValueError, match="start"):
        db.search("x", start=0)
    with pytest.raises(ValueError, match="NUL"):
        db.search("a\0b")
    with pytest.raises(TypeError):
        db.search(b"example")  # bytes only for a GBK database
    with pytest.raises(TypeError):
        db.search(None)
    with pytest.raises(TypeError):
        db.search("x", "org")  # the options are keywords
