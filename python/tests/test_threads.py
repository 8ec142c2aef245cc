"""Threads sharing one Database."""

import random
import threading

import norrith


def test_four_threads_share_one_database(small_path):
    rng = random.Random(4)
    batches = [[rng.randrange(2**32) for _ in range(20_000)] for _ in range(4)]
    with norrith.open(small_path) as db:
        expected = [[db.lookup(address) for address in batch] for batch in batches]
        matches = [r.index for r in db.search("example", fields="org", ignore_case=True)]
        results = [None] * 4
        errors = []
        start = threading.Barrier(4)

        def work(k):
            try:
                start.wait()
                for _ in range(5):
                    assert db.lookup_many(batches[k]) == expected[k]
                    assert [r.index for r in db.search("example", fields="org", ignore_case=True)] == matches
                results[k] = [db.lookup(address) for address in batches[k]]
            except Exception as error:  # reported below, in the main thread
                errors.append(error)

        threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert errors == []
        assert results == expected


def test_closing_while_threads_look_up_ends_their_calls_cleanly(small_path):
    db = norrith.open(small_path)
    addresses = list(range(0, 2**32, 2**32 // 50_000))
    outcomes = []
    started = threading.Barrier(5)

    def work():
        started.wait()
        while True:
            try:
                found = db.lookup_many(addresses)
            except ValueError as error:
                outcomes.append(str(error))
                return
            assert found[0].index == 1

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    started.wait()
    db.close()
    for thread in threads:
        thread.join()
    assert outcomes == ["the database is closed"] * 4
