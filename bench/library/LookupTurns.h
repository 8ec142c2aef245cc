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

// The CPU seconds of both sides of turns, summed over the benchmark's
// iterations.
struct TTurnSeconds {
    double Measured = 0;
    double Baseline = 0;
};

// Runs `measured`, then `baseline`, turn after turn; the benchmark's time
// (manual) is that of `measured`. Each returns a sum that keeps its work
// from being optimised away.
template <class TMeasured, class TBaseline>
TTurnSeconds AlternateTurns(benchmark::State& state, TMeasured measured, TBaseline baseline) {
    TTurnSeconds seconds;
    uint64_t sink = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        sink += measured();
        const double t1 = ThreadSeconds();
        sink += baseline();
        const double t2 = ThreadSeconds();
        state.SetIterationTime(t1 - t0);
        seconds.Measured += t1 - t0;
        seconds.Baseline += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    return seconds;
}

// Runs `measured` on the kTurn addresses it is given in turns with the
// upper_bound baseline.
template <class TMeasured>
void InTurns(benchmark::State& state, const std::vector<uint32_t>& addresses, TMeasured measured) {
    const TLookupData& d = LookupData();
    const TTurnSeconds seconds = AlternateTurns(
        state, [&] { return measured(addresses.data()); }, [&] { return UpperBoundLoop(d.Random.data()); });
    const double lookups = static_cast<double>(state.iterations()) * kTurn;
    state.counters["ns_per_address"] = seconds.Measured / lookups * 1e9;
    state.counters["upper_bound_ns"] = seconds.Baseline / lookups * 1e9;
    state.counters["x_upper_bound"] = seconds.Measured / seconds.Baseline;
    state.SetItemsProcessed(static_cast<int64_t>(lookups));
}

}  // namespace bench
