// The address table alone, built from the records of the lookup database
// and the gaps between them, in turns with the upper_bound baseline (see
// LookupTurns.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "lookup/AddressTable.h"
#include "BenchDatabase.h"
#include "LookupTurns.h"

namespace {

using bench::InTurns;
using bench::kTurn;
using bench::LookupData;
using norrith::TAddressTable;

const TAddressTable& Table() {
    static const std::unique_ptr<TAddressTable> table = [] {
        const bench::TLookupData& d = LookupData();
        auto built = TAddressTable::Build(d.RunStarts.data(), d.RunOwners.data(), d.RunStarts.size());
        if (!built) throw std::runtime_error("no memory for the table");
        return built;
    }();
    return *table;
}

// Each address depends on the answer before: the time of one lookup from
// its address to its answer.
void BM_TableFindLatency(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) {
        uint32_t owner = 0;
        for (size_t i = 0; i < kTurn; ++i) owner = table.Find(addresses[i] ^ owner);
        return uint64_t{owner};
    });
}
BENCHMARK(BM_TableFindLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

uint64_t FindLoop(const TAddressTable& table, const uint32_t* addresses) {
    uint64_t sum = 0;
    for (size_t i = 0; i < kTurn; ++i) sum += table.Find(addresses[i]);
    return sum;
}

void BM_TableFindIndependent(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) { return FindLoop(table, addresses); });
}
BENCHMARK(BM_TableFindIndependent)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TableFindMany(benchmark::State& state) {
    const TAddressTable& table = Table();
    std::vector<uint32_t> owners(kTurn);
    InTurns(state, LookupData().Random, [&](const uint32_t* addresses) {
        table.FindMany(addresses, kTurn, owners.data());
        return uint64_t{owners[kTurn - 1]};
    });
}
BENCHMARK(BM_TableFindMany)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A record chosen evenly, then an address in it: small records, which sit
// where a /16 holds many, come up as often as large ones.
void BM_TableFindOverRecords(benchmark::State& state) {
    const TAddressTable& table = Table();
    InTurns(state, LookupData().OverRecords, [&](const uint32_t* addresses) { return FindLoop(table, addresses); });
    state.counters["bytes_per_record"] =
        static_cast<double>(table.MemoryBytes()) / static_cast<double>(LookupData().Starts.size());
}
BENCHMARK(BM_TableFindOverRecords)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Building the table from the runs, in turns with a plain read of the file.
void BM_TableBuild(benchmark::State& state) {
    const bench::TLookupData& d = LookupData();
    const std::string& path = bench::LookupDatabasePath();
    double own = 0, read = 0;
    for (auto _ : state) {
        const double t0 = bench::ThreadSeconds();
        auto table = TAddressTable::Build(d.RunStarts.data(), d.RunOwners.data(), d.RunStarts.size());
        benchmark::DoNotOptimize(table.get());
        table.reset();
        const double t1 = bench::ThreadSeconds();
        benchmark::DoNotOptimize(bench::ReadWhole(path).get());
        const double t2 = bench::ThreadSeconds();
        state.SetIterationTime(t1 - t0);
        own += t1 - t0;
        read += t2 - t1;
    }
    state.counters["x_plain_read"] = own / read;
}
BENCHMARK(BM_TableBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
