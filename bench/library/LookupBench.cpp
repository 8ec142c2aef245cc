// Lookups on 400,000 records, each mode in turns with the one baseline that
// every ratio is measured against: a loop of std::upper_bound over the
// records' starts, on independent random addresses. Taking turns puts the
// load of a shared machine on both alike. Counters: ns_per_address for the
// mode, upper_bound_ns for the baseline in the same run, x_upper_bound for
// their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "AddressTable.h"
#include "BenchDatabase.h"
#include "norrith.h"

namespace {

using norrith::TAddressTable;

// Addresses a turn. Turns this long keep what one side leaves in the caches
// from deciding what the other measures: the table's 2.4 MB and the 1.6 MB
// of starts do not fit in L2 together, nor always in this VM's share of L3.
constexpr size_t kBatch = size_t{1} << 20;

struct TLookupData {
    std::vector<uint32_t> Starts;       // of the records, which are in address order
    std::vector<uint32_t> Ends;
    std::vector<uint32_t> RunStarts;    // the records and the gaps between them, for the table
    std::vector<uint32_t> RunOwners;
    std::vector<uint32_t> Random;       // uniform over the address space
    std::vector<uint32_t> OverRecords;  // a uniform record each, a uniform address in it
};

const TLookupData& Data() {
    static const TLookupData data = [] {
        bench::LoadBenchFile(bench::LookupDatabasePath());
        TLookupData d;
        for (int32_t i = 1; i <= GetIPCount(); ++i) {
            const TIPInfoRec* r = GetIPInfoRec(i, 1);
            if (!d.Ends.empty() && r->StartIP <= d.Ends.back()) throw std::runtime_error("records out of order");
            if (d.Ends.empty() ? r->StartIP != 0 : r->StartIP != d.Ends.back() + 1) {
                d.RunStarts.push_back(d.Ends.empty() ? 0 : d.Ends.back() + 1);
                d.RunOwners.push_back(0);
            }
            d.Starts.push_back(r->StartIP);
            d.Ends.push_back(r->EndIP);
            d.RunStarts.push_back(r->StartIP);
            d.RunOwners.push_back(static_cast<uint32_t>(i));
        }
        if (d.Ends.back() != 0xFFFFFFFFu) {
            d.RunStarts.push_back(d.Ends.back() + 1);
            d.RunOwners.push_back(0);
        }
        std::mt19937 random(1);
        d.Random.resize(kBatch);
        for (uint32_t& a : d.Random) a = static_cast<uint32_t>(random());
        d.OverRecords.resize(kBatch);
        for (uint32_t& a : d.OverRecords) {
            const size_t r = random() % d.Starts.size();
            a = d.Starts[r] + static_cast<uint32_t>(random() % (uint64_t{d.Ends[r] - d.Starts[r]} + 1));
        }
        return d;
    }();
    return data;
}

const TAddressTable& Table() {
    static const std::unique_ptr<TAddressTable> table = [] {
        const TLookupData& d = Data();
        auto built = TAddressTable::Build(d.RunStarts.data(), d.RunOwners.data(), d.RunStarts.size());
        if (!built) throw std::runtime_error("no memory for the table");
        return built;
    }();
    return *table;
}

// The baseline: the number of starts at most each address, summed.
uint64_t UpperBoundLoop(const uint32_t* addresses) {
    const std::vector<uint32_t>& starts = Data().Starts;
    uint64_t sum = 0;
    for (size_t i = 0; i < kBatch; ++i)
        sum += static_cast<uint64_t>(std::upper_bound(starts.begin(), starts.end(), addresses[i]) - starts.begin());
    return sum;
}

// The thread's own CPU time: on a machine shared with builds, wall time
// counts the turns of other processes too.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `measured` on the kBatch addresses it is given, then the baseline on
// as many random ones, turn after turn; the benchmark's time is that of
// `measured`.
template <class TMeasured>
void InTurns(benchmark::State& state, const std::vector<uint32_t>& addresses, TMeasured measured) {
    const TLookupData& d = Data();
    double own = 0, base = 0;
    uint64_t sink = 0;
    for (auto _ : state) {
        const double t0 = Now();
        sink += measured(addresses.data());
        const double t1 = Now();
        sink += UpperBoundLoop(d.Random.data());
        const double t2 = Now();
        state.SetIterationTime(t1 - t0);
        own += t1 - t0;
        base += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    const double lookups = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns_per_address"] = own / lookups * 1e9;
    state.counters["upper_bound_ns"] = base / lookups * 1e9;
    state.counters["x_upper_bound"] = own / base;
    state.SetItemsProcessed(static_cast<int64_t>(lookups));
}

// Each address depends on the answer before: the time of one lookup from
// its address to its answer.
void BM_TableFindLatency(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, Data().Random, [&](const uint32_t* addresses) {
        uint32_t owner = 0;
        for (size_t i = 0; i < kBatch; ++i) owner = table.Find(addresses[i] ^ owner);
        return uint64_t{owner};
    });
}
BENCHMARK(BM_TableFindLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

uint64_t FindLoop(const TAddressTable& table, const uint32_t* addresses) {
    uint64_t sum = 0;
    for (size_t i = 0; i < kBatch; ++i) sum += table.Find(addresses[i]);
    return sum;
}

void BM_TableFindIndependent(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, Data().Random, [&](const uint32_t* addresses) { return FindLoop(table, addresses); });
}
BENCHMARK(BM_TableFindIndependent)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TableFindMany(benchmark::State& state) {
    const TAddressTable& table = Table();
    std::vector<uint32_t> owners(kBatch);
    InTurns(state, Data().Random, [&](const uint32_t* addresses) {
        table.FindMany(addresses, kBatch, owners.data());
        return uint64_t{owners[kBatch - 1]};
    });
}
BENCHMARK(BM_TableFindMany)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A record chosen evenly, then an address in it: small records, which sit
// where a /16 holds many, come up as often as large ones.
void BM_TableFindOverRecords(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, Data().OverRecords, [&](const uint32_t* addresses) { return FindLoop(table, addresses); });
    state.counters["bytes_per_record"] =
        static_cast<double>(table.MemoryBytes()) / static_cast<double>(Data().Starts.size());
}
BENCHMARK(BM_TableFindOverRecords)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Building the table from the runs, in turns with a plain read of the file.
void BM_TableBuild(benchmark::State& state) {
    const TLookupData& d = Data();
    const std::string& path = bench::LookupDatabasePath();
    double own = 0, read = 0;
    for (auto _ : state) {
        const double t0 = Now();
        auto table = TAddressTable::Build(d.RunStarts.data(), d.RunOwners.data(), d.RunStarts.size());
        benchmark::DoNotOptimize(table.get());
        table.reset();
        const double t1 = Now();
        benchmark::DoNotOptimize(bench::ReadWhole(path).get());
        const double t2 = Now();
        state.SetIterationTime(t1 - t0);
        own += t1 - t0;
        read += t2 - t1;
    }
    state.counters["x_plain_read"] = own / read;
}
BENCHMARK(BM_TableBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
