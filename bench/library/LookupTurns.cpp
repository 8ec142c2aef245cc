/*
 * Loads the lookup database once and derives from its records the data every lookup benchmark
 * shares: record starts and ends, runs that also cover the gaps (owner 0), and kTurn addresses of
 * each kind. The upper_bound baseline and the per-thread CPU clock then read from that data.
 */
#include "LookupTurns.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <stdexcept>

#include "BenchDatabase.h"
#include "norrith.h"

namespace bench {

const TLookupData& LookupData() {
    static const TLookupData data = [] {
        LoadBenchFile(LookupDatabasePath());
        TLookupData d;
        for (int32_t i = 1; i <= GetIPCount(); ++i) {
            const TIPInfoRec* r = GetIPInfoRec(i, 1);
            // Each start must lie past the previous end, so starts stay sorted for upper_bound.
            if (!d.Ends.empty() && r->StartIP <= d.Ends.back()) throw std::runtime_error("records out of order");
            // A gap becomes a run owned by 0; e.g. a first record starting at 16 gives runs (0,
            // owner 0) and (16, owner 1).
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
        // Seed 1 gives every run the same addresses.
        std::mt19937 random(1);
        d.Random.resize(kTurn);
        for (uint32_t& a : d.Random) a = static_cast<uint32_t>(random());
        d.OverRecords.resize(kTurn);
        for (uint32_t& a : d.OverRecords) {
            const size_t r = random() % d.Starts.size();
            // Widened so a range spanning all 2^32 addresses does not wrap to zero.
            a = d.Starts[r] + static_cast<uint32_t>(random() % (uint64_t{d.Ends[r] - d.Starts[r]} + 1));
        }
        return d;
    }();
    return data;
}

uint64_t UpperBoundLoop(const uint32_t* addresses) {
    const std::vector<uint32_t>& starts = LookupData().Starts;
    uint64_t sum = 0;
    for (size_t i = 0; i < kTurn; ++i)
        sum += static_cast<uint64_t>(std::upper_bound(starts.begin(), starts.end(), addresses[i]) - starts.begin());
    return sum;
}

// Counts only this thread's CPU time, not other processes' turns.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
