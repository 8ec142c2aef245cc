"""Holds the exports of a database against `norrith lookup` and `norrith dump`.

    check_export.py NORRITH DATABASE CSV CIDR MMDB

The MaxMind DB is read through Debian's python3-maxminddb: for every record's
start and end, the addresses just outside them, and random addresses, it must
answer as lookup does. Every CIDR block must be a true network, in address
order, answering at both its ends as the MaxMind DB does; the CSV must hold
the dump's records.
"""
import csv
import random
import socket
import struct
import subprocess
import sys

import maxminddb

tool, database, csv_path, cidr_path, mmdb_path = sys.argv[1:6]
failures = []


def fail(message):
    failures.append(message)
    if len(failures) <= 20:
        print(message)


def dotted(number):
    return f"{number >> 24}.{number >> 16 & 255}.{number >> 8 & 255}.{number & 255}"


def number(text):
    return struct.unpack("!I", socket.inet_aton(text))[0]


dump = subprocess.run([tool, "dump", database], capture_output=True, text=True, check=True).stdout
records = [line.split("\t") for line in dump.splitlines()]

with open(csv_path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
if rows[0] != ["start_ip", "end_ip", "region", "org"] or rows[1:] != records:
    fail("the CSV does not hold the dump's records")

probes = set()
for start, end, *_ in records:
    for edge in (number(start), number(end)):
        probes.update(a for a in (edge - 1, edge, edge + 1) if 0 <= a < 2**32)
generator = random.Random(16)
probes.update(generator.getrandbits(32) for _ in range(100000))
probes = [dotted(a) for a in sorted(probes)]

lookup = subprocess.run([tool, "lookup", database], input="".join(a + "\n" for a in probes),
                        capture_output=True, text=True)
answers = lookup.stdout.splitlines()
if len(answers) != len(probes):
    sys.exit(f"lookup gave {len(answers)} lines for {len(probes)} addresses: {lookup.stderr}")

reader = maxminddb.open_database(mmdb_path)
meta = reader.metadata()
if (meta.binary_format_major_version, meta.binary_format_minor_version, meta.ip_version, meta.database_type,
        meta.languages, sorted(meta.description)) != (2, 0, 4, "QQWry", ["zh-CN"], ["en", "zh-CN"]):
    fail(f"unexpected metadata: {vars(meta)}")
for address, line in zip(probes, answers):
    fields = line.split("\t")
    expected = None if fields[1] == "not found" else {"region": fields[2], "org": fields[3]}
    got = reader.get(address)
    if got != expected:
        fail(f"{address}: the MaxMind DB answers {got}, lookup {expected}")

with open(cidr_path, newline="", encoding="utf-8") as f:
    blocks = list(csv.reader(f))
if blocks[0] != ["network", "region", "org"]:
    fail(f"unexpected CIDR heading {blocks[0]}")
previous_end = -1
for network, region, org in blocks[1:]:
    address, prefix = network.split("/")
    first, size = number(address), 1 << (32 - int(prefix))
    last = first + size - 1
    if first % size != 0 or dotted(first) != address:
        fail(f"{network} is not a network")
    if first <= previous_end:
        fail(f"{network} is not after the block before it")
    previous_end = last
    for a in (first, last):
        if reader.get(dotted(a)) != {"region": region, "org": org}:
            fail(f"{network}: {dotted(a)} answers {reader.get(dotted(a))} in the MaxMind DB")

print(f"checked {len(records)} records, {len(probes)} addresses and {len(blocks) - 1} CIDR blocks: "
      f"{len(failures)} failures")
sys.exit(1 if failures else 0)
