// Lookups through the C interface on the lookup database: norrith_lookup,
// norrith_lookup_many and SearchIP in turns with the upper_bound baseline
// (see LookupTurns.h); a UTF-8 handle beside a GBK one; two threads on one
// handle beside one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "LookupTurns.h"
#include "norrith.h"

namespace {

using bench::InTurns;
using bench::kTurn;
using bench::LookupData;

// The lookup database open with `flags`, past the lookups that prepare a
// handle: the first scans, the second builds what the rest use.
norrith_db* PreparedHandle(unsigned flags) {
    norrith_db* db = nullptr;
    char message[256];
    if (norrith_open(bench::LookupDatabasePath().c_str(), flags, &db, message, sizeof message) != NORRITH_OK)
        throw std::runtime_error(message);
    norrith_record r;
    norrith_lookup(db, 0x08080808u, &r);
    norrith_lookup(db, 0x01020304u, &r);
    return db;
}

const norrith_db* GbkHandle() {
    static const norrith_db* const db = PreparedHandle(NORRITH_GBK);
    return db;
}

const norrith_db* Utf8Handle() {
    static const norrith_db* const db = PreparedHandle(NORRITH_UTF8);
    return db;
}

// The record numbers of each address summed, and the first byte of each
// Region, so that the record is read as a caller reads it; or, without
// `readText`, the Region's address, the lookup alone: a text is a read of
// the file that the caller's data decides, which no lookup saves.
uint64_t LookupLoop(const norrith_db* db, const uint32_t* addresses, size_t count, bool readText = true) {
    uint64_t sum = 0;
    norrith_record r;
    for (size_t i = 0; i < count; ++i)
        if (norrith_lookup(db, addresses[i], &r))
            sum += r.index + (readText ? static_cast<unsigned char>(r.region[0]) : reinterpret_cast<uintptr_t>(r.region));
    return sum;
}

// Each address depends on the record before.
void BM_NorrithLookupLatency(benchmark::State& state) {
    const norrith_db* db = GbkHandle();
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) {
        norrith_record r{};
        for (size_t i = 0; i < kTurn; ++i) norrith_lookup(db, addresses[i] ^ r.index, &r);
        return uint64_t{r.index};
    });
}
BENCHMARK(BM_NorrithLookupLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NorrithLookupIndependent(benchmark::State& state) {
    const norrith_db* db = GbkHandle();
    const bool readText = state.range(0) != 0;
    InTurns(state, LookupData().Random,
            [&](const uint32_t* addresses) { return LookupLoop(db, addresses, kTurn, readText); });
}
BENCHMARK(BM_NorrithLookupIndependent)->ArgName("text")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Batches of state.range(0) addresses into one array of records that stays
// in the caches, as a caller that handles each batch before the next.
void BM_NorrithLookupMany(benchmark::State& state) {
    const norrith_db* db = GbkHandle();
    const auto batch = static_cast<size_t>(state.range(0));
    std::vector<norrith_record> records(batch);
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) {
        uint64_t sum = 0;
        for (size_t from = 0; from < kTurn; from += batch) {
            sum += norrith_lookup_many(db, addresses + from, batch, records.data());
            sum += records[batch - 1].index;
        }
        return sum;
    });
}
BENCHMARK(BM_NorrithLookupMany)->ArgName("batch")->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A record chosen evenly, then an address in it.
void BM_NorrithLookupOverRecords(benchmark::State& state) {
    const norrith_db* db = GbkHandle();
    const bool readText = state.range(0) != 0;
    InTurns(state, LookupData().OverRecords,
            [&](const uint32_t* addresses) { return LookupLoop(db, addresses, kTurn, readText); });
}
BENCHMARK(BM_NorrithLookupOverRecords)->ArgName("text")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The process-wide database of the six exports, LookupData() having loaded
// the lookup database into it; its addresses have their octets the other way.
void BM_SearchIPInTurns(benchmark::State& state) {
    const auto& data = LookupData();
    std::vector<uint32_t> swapped(kTurn);
    std::transform(data.Random.begin(), data.Random.end(), swapped.begin(), [](uint32_t a) { return __builtin_bswap32(a); });
    SearchIP(swapped[0]);
    SearchIP(swapped[1]);
    InTurns(state, swapped, [&](const uint32_t* addresses) {
        uint64_t sum = 0;
        for (size_t i = 0; i < kTurn; ++i)
            if (const TIPInfoRec* r = SearchIP(addresses[i])) sum += static_cast<uint32_t>(r->Index);
        return sum;
    });
}
BENCHMARK(BM_SearchIPInTurns)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Each address depends on the record before, through the shared record.
void BM_SearchIPLatency(benchmark::State& state) {
    LookupData();
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) {
        uint32_t index = 0;
        for (size_t i = 0; i < kTurn; ++i)
            if (const TIPInfoRec* r = SearchIP(__builtin_bswap32(addresses[i] ^ index)))
                index = static_cast<uint32_t>(r->Index);
        return uint64_t{index};
    });
}
BENCHMARK(BM_SearchIPLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A UTF-8 handle's lookups in turns with a GBK handle's, on the same
// addresses; the benchmark's time is the UTF-8 handle's.
void BM_Utf8AgainstGbkLookups(benchmark::State& state) {
    const norrith_db* gbk = GbkHandle();
    const norrith_db* utf8 = Utf8Handle();
    const std::vector<uint32_t>& addresses = LookupData().Random;
    constexpr size_t kCount = kTurn / 4;
    const bench::TTurnSeconds seconds = bench::AlternateTurns(
        state, [&] { return LookupLoop(utf8, addresses.data(), kCount); },
        [&] { return LookupLoop(gbk, addresses.data(), kCount); });
    const double lookups = static_cast<double>(state.iterations()) * kCount;
    state.counters["utf8_ns"] = seconds.Measured / lookups * 1e9;
    state.counters["gbk_ns"] = seconds.Baseline / lookups * 1e9;
    state.counters["x_gbk"] = seconds.Measured / seconds.Baseline;
}
BENCHMARK(BM_Utf8AgainstGbkLookups)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct TThreadsTime {
    double Wall = 0;  // from the first thread's start to the last one's end
    double Cpu = 0;   // the threads' own CPU time, summed
};

// `threads` threads each looking up kTurn / 4 addresses of their own on one
// handle at once: the same addresses would let one thread's reads serve the
// other.
TThreadsTime LookupsOnThreads(const norrith_db* db, int threads) {
    const std::vector<uint32_t>& addresses = LookupData().Random;
    std::vector<uint64_t> sums(static_cast<size_t>(threads));
    std::vector<double> cpu(static_cast<size_t>(threads));
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            const double c0 = bench::ThreadSeconds();
            sums[static_cast<size_t>(t)] = LookupLoop(db, addresses.data() + t * (kTurn / 4), kTurn / 4);
            cpu[static_cast<size_t>(t)] = bench::ThreadSeconds() - c0;
        });
    for (std::thread& t : running) t.join();
    benchmark::DoNotOptimize(sums.data());
    TThreadsTime time;
    time.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const double c : cpu) time.Cpu += c;
    return time;
}

// Two threads on one handle in turns with one thread. speedup is how many
// times as many lookups a second the two answer, 2 at best; it counts wall
// time, so builds on the machine's two cores pull it down. cpu_x_one_thread
// is the CPU time an address costs on two threads over one thread's, 1 when
// the threads do not slow each other down, whatever else runs.
void BM_TwoThreadsAgainstOne(benchmark::State& state) {
    const norrith_db* db = GbkHandle();
    TThreadsTime two, one;
    for (auto _ : state) {
        const TThreadsTime twoTurn = LookupsOnThreads(db, 2);
        const TThreadsTime oneTurn = LookupsOnThreads(db, 1);
        state.SetIterationTime(twoTurn.Wall);
        two.Wall += twoTurn.Wall;
        two.Cpu += twoTurn.Cpu;
        one.Wall += oneTurn.Wall;
        one.Cpu += oneTurn.Cpu;
    }
    const double perThread = static_cast<double>(state.iterations()) * (kTurn / 4);
    state.counters["two_threads_ns_per_address"] = two.Wall / (2 * perThread) * 1e9;
    state.counters["one_thread_ns_per_address"] = one.Wall / perThread * 1e9;
    state.counters["speedup"] = 2 * one.Wall / two.Wall;
    state.counters["cpu_x_one_thread"] = (two.Cpu / 2) / one.Cpu;
}
BENCHMARK(BM_TwoThreadsAgainstOne)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
