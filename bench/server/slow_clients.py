#!/usr/bin/env python3
"""Idle keep-alive connections and clients that trickle their headers, to
run beside a load.

    python3 slow_clients.py HOST PORT [IDLE] [TRICKLING] [SECONDS]

IDLE connections (default 1,000) each ask for one address, read the answer
and then stay open without a word. TRICKLING clients (default 100) send a
request line and then one byte of a header a second, never ending the
headers: a server must close them at its header timeout. Writes "ready" on
standard output once the idle connections are open and the trickling has
begun, then after SECONDS (default 20) one slow-result line: how many idle
connections the server kept open, how many trickling clients it closed, and
the least, median and greatest time from connecting to the close.
"""

import asyncio
import statistics
import sys
import time


async def idle(host, port, opened):
    reader, writer = await asyncio.open_connection(host, port)
    writer.write(b"GET /v1/ip/1.2.3.4 HTTP/1.1\r\nHost: bench.example.net\r\n\r\n")
    await writer.drain()
    head = await reader.readuntil(b"\r\n\r\n")
    length = next((int(line.split(b":")[1]) for line in head.split(b"\r\n")
                   if line.lower().startswith(b"content-length:")), 0)
    await reader.readexactly(length)
    opened.append(writer)
    return reader


async def trickle(host, port, closes, statuses):
    started = time.monotonic()
    reader, writer = await asyncio.open_connection(host, port)
    writer.write(b"GET /v1/ip/1.2.3.4 HTTP/1.1\r\nHost: bench.example.net\r\nX-Slow: ")

    async def drip():
        try:
            while True:
                await writer.drain()
                await asyncio.sleep(1)
                writer.write(b"a")
        except (ConnectionError, OSError):
            pass

    dripping = asyncio.ensure_future(drip())
    try:
        answer = await reader.read()  # what the server says before it closes, if anything
        if answer.startswith(b"HTTP/1.1 "):
            statuses.append(answer[9:12].decode())
    except (ConnectionError, OSError):
        pass
    closes.append(time.monotonic() - started)
    dripping.cancel()
    writer.close()


async def main(host, port, idle_count, trickling, seconds):
    opened = []
    readers = []
    for start in range(0, idle_count, 100):
        readers += await asyncio.gather(*(idle(host, port, opened) for _ in range(start, min(idle_count, start + 100))))
    idle_closed = []

    async def watch(reader):
        try:
            await reader.read()
        except (ConnectionError, OSError):
            pass
        idle_closed.append(1)

    clients = [asyncio.ensure_future(watch(reader)) for reader in readers]
    closes, statuses = [], []
    clients += [asyncio.ensure_future(trickle(host, port, closes, statuses)) for _ in range(trickling)]
    await asyncio.sleep(0.5)
    print("ready", flush=True)
    await asyncio.sleep(seconds)
    still_open = len(readers) - len(idle_closed)
    for client in clients:
        client.cancel()
    for writer in opened:
        writer.close()
    spread = (f"{min(closes):.2f} {statistics.median(closes):.2f} {max(closes):.2f}" if closes else "- - -").split()
    print(f"slow-result idle_open={still_open} idle={idle_count} trickling_closed={len(closes)} trickling={trickling}"
          f" close_min_s={spread[0]} close_median_s={spread[1]} close_max_s={spread[2]}"
          f" answers={','.join(sorted(set(statuses))) or 'none'}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) not in range(3, 7):
        sys.exit(__doc__)
    numbers = [int(value) for value in sys.argv[3:]]
    idle_count, trickling, seconds = numbers + [1000, 100, 20][len(numbers):]
    asyncio.run(main(sys.argv[1], int(sys.argv[2]), idle_count, trickling, seconds))
