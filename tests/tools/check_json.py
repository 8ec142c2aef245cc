#!/usr/bin/env python3
"""norrith's JSON lines read with Python's json module and held field by
field against the TSV form of the same command.

    check_json.py NORRITH_TOOL
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]


def run(*args, stdin=b"", ok=(0,)):
    done = subprocess.run([TOOL, *args], input=stdin, capture_output=True)
    if done.returncode not in ok:
        sys.exit(f"norrith {' '.join(args)}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout.decode("utf-8")


def json_lines(text):
    lines = text.split("\n")
    assert lines[-1] == "", "every JSON line ends with LF"
    return [json.loads(line) for line in lines[:-1]]


def tsv_lines(text):
    return [line.split("\t") for line in text.split("\n")[:-1]]


def shown(text):
    """A text as lookup and search show it in a TSV column."""
    return text.replace("\t", " ").replace("\r", " ").replace("\n", " ")


def shown_range(first, last):
    if first == last:
        return "" if first == "0.0.0.0" else first
    return f"{first} - {last}"


def check_record(obj, tsv_range, region, org):
    assert set(obj) >= {"index", "first", "last", "region", "org"}, obj
    assert shown_range(obj["first"], obj["last"]) == tsv_range, (obj, tsv_range)
    assert shown(obj["region"]) == region, (obj, region)
    assert shown(obj["org"]) == org, (obj, org)


def check_lookup(db, addresses):
    for given in (list(addresses), []):  # arguments, then standard input
        stdin = "".join(a + "\n" for a in addresses).encode() if not given else b""
        tsv = tsv_lines(run("lookup", db, *given, stdin=stdin, ok=(0, 1)))
        objs = json_lines(run("lookup", "--format", "json", db, *given, stdin=stdin, ok=(0, 1)))
        assert len(tsv) == len(objs) == len(addresses)
        for row, obj in zip(tsv, objs):
            assert shown(obj["address"]) == row[0], (obj, row)
            if len(row) == 2:
                assert obj["index"] is None and obj["error"] == row[1], (obj, row)
                assert obj["first"] is obj["last"] is obj["region"] is obj["org"] is None, obj
            else:
                assert isinstance(obj["index"], int) and obj["index"] >= 1, obj
                check_record(obj, *row[1:])


def check_search(db, *query):
    tsv = tsv_lines(run("search", db, *query))
    objs = json_lines(run("search", "--format", "json", db, *query))
    assert len(tsv) == len(objs) > 0
    for row, obj in zip(tsv, objs):
        assert obj["index"] == int(row[0]), (obj, row)
        check_record(obj, *row[1:])


def check_dump(db):
    tsv = tsv_lines(run("dump", db))
    objs = json_lines(run("dump", "--format", "json", db))
    assert len(tsv) == len(objs) > 0
    for n, (row, obj) in enumerate(zip(tsv, objs), 1):
        assert obj == {"index": n, "first": row[0], "last": row[1], "region": row[2], "org": row[3]}, (obj, row)


def check_info(db):
    text = dict(line.split(": ", 1) for line in run("info", db).split("\n")[:-1])
    obj = json.loads(run("info", "--format", "json", db))
    assert obj["file"] == text["file"]
    assert obj["file_size"] == int(text["file size"].split()[0])
    assert obj["records"] == int(text["records"])
    assert obj["ranges_ascending_and_disjoint"] is (text["ranges ascending and disjoint"] == "yes")
    covered, _, space = text["addresses covered"].split()[:3]
    assert (obj["addresses_covered"], obj["address_space"]) == (int(covered), int(space))
    all_, _, region, _, org = text["distinct texts"].replace("(", "").replace(")", "").replace(",", "").split()
    assert (obj["distinct_texts"], obj["distinct_region_texts"], obj["distinct_org_texts"]) == (
        int(all_), int(region), int(org))
    last = text["last record"].split("\t")
    assert obj["last_record"]["index"] == obj["records"]
    check_record(obj["last_record"], *last)


def hand_made_database(records):
    """A QQWry file of two or more (start, end, region bytes, org bytes),
    texts inline, for texts that norrith make refuses to write."""
    body, index = b"", b""
    for start, end, region, org in records:
        offset = 8 + len(body)
        body += struct.pack("<I", end) + region + b"\0" + org + b"\0"
        index += struct.pack("<I", start) + struct.pack("<I", offset)[:3]
    first = 8 + len(body)
    return struct.pack("<II", first, first + len(index) - 7) + body + index


def main():
    with tempfile.TemporaryDirectory() as work:
        path = lambda name: os.path.join(work, name)
        # Texts JSON must escape: a quote, a backslash, a TAB, a line break,
        # a control character; Chinese; an empty Region; a release's name last.
        with open(path("texts.csv"), "w", encoding="utf-8", newline="") as f:
            f.write("start_ip,end_ip,region,org\n"
                    '0.0.0.0,0.255.255.255,保留地址,"say ""hi"""\n'
                    "1.0.0.0,1.0.0.255,中国,back\\slash\n"
                    '1.0.1.0,1.0.1.0,"tab\there","two\nlines\r"\n'
                    "2.0.0.0,2.0.0.255,,bell\x07\n"
                    "3.0.0.0,255.255.255.255,示例网络,2026年12月13日IP数据\n")
        run("make", "--format", "csv", path("texts.csv"), path("texts.dat"))
        check_lookup(path("texts.dat"),
                     ["0.1.2.3", "1.0.0.9", "1.0.1.0", "$2.0.0.1", "2.0.1.0", "9.9.9.9", "1.2.3", "x\ty", "中国"])
        check_search(path("texts.dat"), "a", "--both")
        check_search(path("texts.dat"), "中国", "--exact")
        check_info(path("texts.dat"))

        # dump's TSV carries no TAB or line break in a text: a file without.
        with open(path("plain.txt"), "w", encoding="utf-8") as f:
            f.write("0.0.0.0\t0.255.255.255\t保留地址\tsay \"hi\"\n"
                    "1.0.0.0\t1.0.0.255\t中国\tback\\slash\n"
                    "2.0.0.0\t255.255.255.255\t\t2026年\n")
        run("make", path("plain.txt"), path("plain.dat"))
        check_dump(path("plain.dat"))
        check_info(path("plain.dat"))

        # Bytes that begin no GBK character: U+FFFD in both forms.
        with open(path("broken.dat"), "wb") as f:
            f.write(hand_made_database([(0, 0xFF, b"a", b"b"), (0x100, 0xFFFFFFFF, b"\xd6\xd0\xff!", b"\x81")]))
        objs = json_lines(run("dump", "--format", "json", path("broken.dat")))
        assert objs[1]["region"] == "中\ufffd!" and objs[1]["org"] == "\ufffd", objs
        check_lookup(path("broken.dat"), ["1.2.3.4"])
        check_info(path("broken.dat"))

        # --encoding gbk changes the TSV only: JSON texts stay UTF-8.
        assert run("lookup", "--format", "json", "--encoding", "gbk", path("texts.dat"), "1.0.0.1") == \
            run("lookup", "--format", "json", path("texts.dat"), "1.0.0.1")
    print("JSON lines: all checks passed")


main()
