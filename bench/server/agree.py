#!/usr/bin/env python3
"""Checks that nginx with its geoip2 module and norrithd answer alike before
they are timed: for random addresses, the same status and, for a 200, the
same Region and Org.

    python3 agree.py NGINX_URL NORRITHD_URL [COUNT]

Exits 1 naming the first address they differ on.
"""

import json
import random
import sys
import urllib.error
import urllib.request


def answer(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return response.status, json.load(response)
    except urllib.error.HTTPError as error:
        return error.code, json.load(error)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    nginx, norrithd = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 1000
    rng = random.Random(7)
    found = 0
    for _ in range(count):
        address = ".".join(str(rng.randrange(256)) for _ in range(4))
        (peer_status, peer), (own_status, own) = answer(f"{nginx}/v1/ip/{address}"), answer(f"{norrithd}/v1/ip/{address}")
        same = peer_status == own_status and (
            own_status != 200 or (peer["region"], peer["org"]) == (own["region"], own["org"]))
        if not same:
            sys.exit(f"{address}: nginx answers {peer_status} {peer}, norrithd {own_status} {own}")
        found += own_status == 200
    print(f"nginx and norrithd answer {count} random addresses alike ({found} found)")


if __name__ == "__main__":
    main()
