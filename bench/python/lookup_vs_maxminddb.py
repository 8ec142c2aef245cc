#!/usr/bin/env python3
"""norrith against Debian's MaxMind DB reader (python3-maxminddb) on the same
database: the sample, and its `norrith export --format mmdb`. Lookups are
timed against the reader's C extension (MODE_MMAP_EXT), opening against
open_database(..., MODE_MEMORY) and against reading the file whole
(open(path, 'rb').read()). Prints each time and each ratio, the shortest of
several runs each.

    PYTHONPATH=BUILD/python python3 bench/python/lookup_vs_maxminddb.py SAMPLE.dat [EXPORT.mmdb]

Without EXPORT.mmdb the export is made beside SAMPLE.dat with the norrith
tool of $NORRITH_TOOL (or BUILD/tools/cli/norrith next to SAMPLE.dat).
Exits 1 when a ratio misses its goal.
"""

import os
import random
import subprocess
import sys
import time

import maxminddb
import norrith

ADDRESSES = 100_000
# Each ratio's goal: how many times faster norrith is (at least), or for
# open how many times slower it may be (at most).
LOOKUP_GOAL = 3.0
LOOKUP_MANY_GOAL = 10.0
OPEN_LIMIT = 2.0


def best_in_turns(rounds, works):
    """Each work's shortest time over `rounds` rounds that run every work in
    turn: the machine's other work then weighs on each alike, and the
    shortest is the one it disturbed least."""
    best = [float("inf")] * len(works)
    for _ in range(rounds):
        for k, work in enumerate(works):
            start = time.perf_counter()
            work()
            best[k] = min(best[k], time.perf_counter() - start)
    return best


def export_of(sample):
    target = os.path.splitext(sample)[0] + ".mmdb"
    if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(sample):
        return target
    tool = os.environ.get("NORRITH_TOOL") or os.path.join(os.path.dirname(sample) or ".", "tools", "cli", "norrith")
    subprocess.run([tool, "export", "--format", "mmdb", sample, target], check=True)
    return target


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sample = sys.argv[1]
    export = sys.argv[2] if len(sys.argv) == 3 else export_of(sample)
    rng = random.Random(20261213)
    addresses = [".".join(str(rng.randrange(256)) for _ in range(4)) for _ in range(ADDRESSES)]

    db = norrith.open(sample)
    reader = maxminddb.open_database(export, maxminddb.MODE_MMAP_EXT)
    # Both answer alike before either is timed.
    for address in addresses[:1000]:
        record, answer = db.lookup(address), reader.get(address)
        assert (record is None) == (answer is None), address
        assert record is None or (record.region, record.org) == (answer["region"], answer["org"]), address

    def mmdb_each():
        get = reader.get
        for address in addresses:
            get(address)

    def norrith_each():
        lookup = db.lookup
        for address in addresses:
            lookup(address)

    mmdb, each, many = best_in_turns(7, [mmdb_each, norrith_each, lambda: db.lookup_many(addresses)])
    def read_whole():
        with open(sample, "rb") as file:
            file.read()

    mmdb_open, read, utf8_open, gbk_open = best_in_turns(7, [
        lambda: maxminddb.open_database(export, maxminddb.MODE_MEMORY).close(),
        read_whole,
        lambda: norrith.open(sample).close(),
        # Texts as the file holds them: the handle converts none at open.
        lambda: norrith.open(sample, encoding="gbk").close(),
    ])
    results = [
        ("lookup(str) per address", each, mmdb, mmdb / each, LOOKUP_GOAL, "faster"),
        ("lookup_many(list of str)", many, mmdb, mmdb / many, LOOKUP_MANY_GOAL, "faster"),
        ("open", utf8_open, mmdb_open, utf8_open / mmdb_open, OPEN_LIMIT, "slower at most"),
        ("open, encoding='gbk'", gbk_open, mmdb_open, gbk_open / mmdb_open, OPEN_LIMIT, "slower at most"),
        ("open against read()", utf8_open, read, utf8_open / read, OPEN_LIMIT, "slower at most"),
    ]
    reader.close()
    db.close()

    print(f"{ADDRESSES} random addresses; {sample} ({os.path.getsize(sample)} bytes) against {export}")
    print(f"{'':28} {'norrith':>12} {'maxminddb':>12} {'ratio':>8}  goal   (read() in place of maxminddb where named)")
    missed = 0
    for name, ours, theirs, ratio, goal, sense in results:
        met = ratio >= goal if sense == "faster" else ratio <= goal
        missed += not met
        per = 1 if name.startswith("open") else ADDRESSES
        print(f"{name:28} {ours / per * 1e6:10.3f}us {theirs / per * 1e6:10.3f}us {ratio:7.2f}x  "
              f"{sense} {goal:g}x: {'met' if met else 'MISSED'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
