#!/usr/bin/env python3
"""The requests of the reload run and the answers they must get.

    python3 reload_fixture.py LINES DIR URL

From the dump lines of the database that URL serves, writes into DIR:
  pool.txt    addresses that a record holds, one a line, for the GET requests
              (so that any answer but a 200 is a failure);
  batch.json  a batch of 1,000 addresses for POST /v1/ip: held ones, ones in
              no record, and two that are not addresses;
and checks the server's answer to the batch: each element in its place, the
record's texts or the right error code. Exits 1 on the first wrong element.
"""

import bisect
import json
import random
import sys
import urllib.request


def number(dotted):
    """The address as a number; ValueError for a text that is not one."""
    parts = [int(part) for part in dotted.split(".")]
    if len(parts) != 4 or not all(0 <= part <= 255 for part in parts):
        raise ValueError(dotted)
    a, b, c, d = parts
    return a << 24 | b << 16 | c << 8 | d


def dotted(n):
    return f"{n >> 24}.{(n >> 16) & 255}.{(n >> 8) & 255}.{n & 255}"


def read_records(path):
    starts, records = [], []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            first, last, region, org = line.rstrip("\n").split("\t")
            starts.append(number(first))
            records.append((number(first), number(last), region, org))
    return starts, records


def record_of(starts, records, address):
    k = bisect.bisect_right(starts, address) - 1
    return records[k] if k >= 0 and records[k][1] >= address else None


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    lines, folder, url = sys.argv[1:]
    starts, records = read_records(lines)
    rng = random.Random(11)

    held = []
    while len(held) < 20000:
        address = rng.randrange(1 << 32)
        if record_of(starts, records, address):
            held.append(dotted(address))
    with open(f"{folder}/pool.txt", "w") as pool:
        pool.write("\n".join(held) + "\n")

    gaps = [(records[k][1] + 1, records[k + 1][0] - 1) for k in range(len(records) - 1)
            if records[k + 1][0] > records[k][1] + 1]
    batch = [dotted(rng.randrange(1 << 32)) for _ in range(898)]
    batch += [dotted(rng.randint(*rng.choice(gaps))) for _ in range(100)]
    batch += ["1.2.3", "256.1.1.1"]
    rng.shuffle(batch)
    body = json.dumps(batch)
    with open(f"{folder}/batch.json", "w") as out:
        out.write(body)

    request = urllib.request.Request(f"{url}/v1/ip", body.encode(), {"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        answers = json.load(response)
    if len(answers) != len(batch):
        sys.exit(f"the batch of {len(batch)} got {len(answers)} answers")
    for position, (address, answer) in enumerate(zip(batch, answers)):
        try:
            record = record_of(starts, records, number(address))
            expected = "found" if record else "ADDRESS_NOT_FOUND"
        except ValueError:
            record, expected = None, "ADDRESS_INVALID"
        got = "found" if "region" in answer and answer.get("address") == address else answer.get("code")
        if got != expected or (record and (answer["region"], answer["org"]) != record[2:]):
            sys.exit(f"batch element {position} ({address}): expected {expected} {record}, got {answer}")
    print(f"the batch's {len(batch)} answers are right and in place")


if __name__ == "__main__":
    main()
