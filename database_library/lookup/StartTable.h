// The candidate record of every address in a file whose ranges ascend
// without overlapping: the last record starting at or below it. A direct
// table on the top 16 bits of the address (256 KiB, which mostly stays in
// L2) says which records start inside that /16; the low halves of their
// starts, two bytes a record in index order, pick one with a vector compare
// or two. As the records of a /16 are known from the top table alone, what
// a caller keeps per record (an answer) can be fetched beside their starts
// rather than after them: one wait on memory per lookup instead of two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/Image.h"
#include "image/Memory.h"
#include "lookup/LowCount.h"

namespace norrith {

class TStartTable {
public:
    // Room for `records` starts, to be added in index order. Null when
    // memory runs out.
    static std::unique_ptr<TStartTable> Allocate(int32_t records);

    // The next record's start, each above the one before: the caller checks
    // the order, and throws the table away if it does not hold.
    void Add(uint32_t start) {
        for (const uint32_t high = start >> 16; FNextHigh <= high; ++FNextHigh) FTop[FNextHigh] = FAdded;
        FLows[++FAdded] = static_cast<uint16_t>(start ^ kLowBias);
    }
    // After the last Add, before the first Find.
    void Finish();

    // The number of the last record starting at or below `address`, or 0
    // when none does. `alongside(below, last)` is called as soon as the
    // candidates are known to lie in below..last, before the lows are read.
    template <class TAlongside>
    uint32_t Find(uint32_t address, TAlongside&& alongside) const {
        const uint32_t* const top = FTop + (address >> 16);
        const uint32_t below = top[0];
        const uint32_t last = top[1];
        alongside(below, last);
        return below + CountLows(FLows + below + 1, last - below, static_cast<uint16_t>(address));
    }
    uint32_t Find(uint32_t address) const {
        return Find(address, [](uint32_t, uint32_t) {});
    }
    // Find where the address's /16 holds at most kVectorLows starts, as
    // most do; false, with `alongside` called, for the rest. Without the
    // halving that a crowded /16 takes, a caller's code keeps fewer values
    // at hand.
    template <class TAlongside>
    bool FindAmongFew(uint32_t address, TAlongside&& alongside, uint32_t& found) const {
        const uint32_t* const top = FTop + (address >> 16);
        const uint32_t below = top[0];
        const uint32_t last = top[1];
        alongside(below, last);
        if (last - below > kVectorLows) return false;
        found = below + CountFewLows(FLows + below + 1, last - below, static_cast<uint16_t>(address));
        return true;
    }
    // The low half of record `record`'s start: where a lookup has just
    // counted, in cache.
    uint16_t Low(uint32_t record) const { return static_cast<uint16_t>(FLows[record] ^ kLowBias); }

    // Find by the portable count, for the tests to compare.
    uint32_t FindPortable(uint32_t address) const;

    // Starts the reads Find(address) makes after the top table's entry.
    template <class TAlongside>
    void Fetch(uint32_t address, TAlongside&& alongside) const {
        const uint32_t* const top = FTop + (address >> 16);
        Prefetch(FLows + top[0] + 1);
        alongside(top[0], top[1]);
    }
    // Starts the read of the top table's entry of `address`.
    void FetchTop(uint32_t address) const { Prefetch(FTop + (address >> 16)); }

    // What the table holds, in bytes.
    size_t MemoryBytes() const;

private:
    static constexpr size_t kTopEntries = (size_t{1} << 16) + 1;

    explicit TStartTable(int32_t records) : FRecords(static_cast<uint32_t>(records)) {}

    // FTop[h]: how many records start below address h << 16, so the records
    // FTop[h] + 1 to FTop[h + 1] start inside /16 h. 65,537 entries.
    uint32_t* FTop = nullptr;
    // FLows[r]: the biased low half of record r's start; kVectorLows of
    // padding after the last.
    uint16_t* FLows = nullptr;
    TBlock FBlock;
    uint32_t FRecords;
    uint32_t FAdded = 0;
    uint32_t FNextHigh = 0;
};

}  // namespace norrith
