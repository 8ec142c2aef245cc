// What the lookup benchmarks share: 400,000 records and addresses to look up
// in them, and the one baseline that every ratio is measured against, a loop
// of std::upper_bound over the records' starts on independent random
// addresses. Each mode runs in turns with the baseline, so that the load of
// a shared machine falls on both alike. Counters: ns_per_address for the
// mode, upper_bound_ns for the baseline in the same run, x_upper_bound for
// their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Addresses a turn. Turns this long keep what one side leaves in the caches
// from deciding what the other measures: a lookup structure of a few MB and
// the 1.6 MB of starts do not fit in L2 together, nor always in this VM's
// share of L3.
inline constexpr size_t kTurn = size_t{1} << 20;

struct TLookupData {
    std::vector<uint32_t> Starts;       // of the records, which are in address order
    std::vector<uint32_t> Ends;
    std::vector<uint32_t> RunStarts;    // the records and the gaps between them
    std::vector<uint32_t> RunOwners;    // record numbers, 0 for a gap
    std::vector<uint32_t> Random;       // kTurn addresses, uniform over the address space
    std::vector<uint32_t> OverRecords;  // kTurn addresses: a uniform record each, a uniform address in it
};

// Read from LookupDatabasePath(), which it leaves loaded by LoadQQWry.
const TLookupData& LookupData();

// The baseline on kTurn addresses: the number of starts at most each, summed.
uint64_t UpperBoundLoop(const uint32_t* addresses);

// The calling thread's CPU time in seconds: on a machine shared with builds,
// wall time counts the turns of other processes too.
double ThreadSeconds();

// Runs `measured` on the kTurn addresses it is given, then the baseline,
// turn after turn; the benchmark's time (manual) is that of `measured`.
template <class TMeasured>
void InTurns(benchmark::State& state, const std::vector<uint32_t>& addresses, TMeasured measured) {
    const TLookupData& d = LookupData();
    double own = 0, base = 0;
    uint64_t sink = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        sink += measured(addresses.data());
        const double t1 = ThreadSeconds();
        sink += UpperBoundLoop(d.Random.data());
        const double t2 = ThreadSeconds();
        state.SetIterationTime(t1 - t0);
        own += t1 - t0;
        base += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    const double lookups = static_cast<double>(state.iterations()) * kTurn;
    state.counters["ns_per_address"] = own / lookups * 1e9;
    state.counters["upper_bound_ns"] = base / lookups * 1e9;
    state.counters["x_upper_bound"] = own / base;
    state.SetItemsProcessed(static_cast<int64_t>(lookups));
}

}  // namespace bench
