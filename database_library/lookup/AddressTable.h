// The answer for every IPv4 address from one bucket of about 32 bytes, in
// one cache line or two neighbouring ones read at once: a direct table on
// the top 16 bits of the address (256 KiB, which mostly stays in L2) points
// at the bucket of that /16, which holds the low 16 bits of the starts of
// the runs that begin inside it beside their owners. A couple of vector
// compares pick the run. Lookups use it for files whose ranges are out of
// order or overlap; ordered files need no owners (StartTable.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "image/Memory.h"
#include "lookup/LowCount.h"

namespace norrith {

// Maps every IPv4 address (first octet most significant) to the record that
// answers it, from a list of runs. Never changes once built, so any number of
// threads may read it at once.
class TAddressTable {
public:
    // `starts` ascending and distinct, starts[0] == 0; owners[i] answers the
    // addresses from starts[i] to starts[i+1]-1 (the last run to 0xFFFFFFFF);
    // owner 0 = no record holds them. No runs at all answer 0 everywhere.
    // Null when memory runs out.
    static std::unique_ptr<TAddressTable> Build(const uint32_t* starts, const uint32_t* owners, size_t count);

    // The same from runs handed over a piece at a time, for a caller that
    // reads them from elsewhere (a file's index) and would otherwise fill two
    // arrays of its own, fresh memory that costs as much to touch as the
    // table: `fill(starts, owners, room)` writes the next runs, at most
    // `room`, and returns how many, 0 once there are no more. `mostRuns` is
    // at least how many there are in all; runs past it are left out.
    template <class TFill>
    static std::unique_ptr<TAddressTable> BuildFrom(size_t mostRuns, TFill&& fill) {
        return BuildFromSource(
            mostRuns,
            [](void* context, uint32_t* starts, uint32_t* owners, size_t room) -> size_t {
                return (*static_cast<std::remove_reference_t<TFill>*>(context))(starts, owners, room);
            },
            &fill);
    }
    using TRunSource = size_t (*)(void* context, uint32_t* starts, uint32_t* owners, size_t room);
    static std::unique_ptr<TAddressTable> BuildFromSource(size_t mostRuns, TRunSource source, void* context);

    // The owner, or 0.
    uint32_t Find(uint32_t address) const {
        const uint32_t begin = FTop[address >> 16];
        const uint32_t end = FTop[(address >> 16) + 1];
        // The bucket's last line, when it has two, is read beside its first.
        Prefetch(FBuckets + end - 1);
        return Owner(FBuckets + begin, end - begin, static_cast<uint16_t>(address), CountLows);
    }

    // Find of each address; overlaps the memory reads of the addresses ahead,
    // never reorders the answers.
    void FindMany(const uint32_t* addresses, size_t count, uint32_t* owners) const;

    // Find by the portable code that targets without SSE2 run; the same
    // answers, for the tests to compare.
    uint32_t FindPortable(uint32_t address) const;

    // What the table holds, in bytes.
    size_t MemoryBytes() const { return FBytes; }

    ~TAddressTable();
    TAddressTable(const TAddressTable&) = delete;
    TAddressTable& operator=(const TAddressTable&) = delete;

private:
    TAddressTable() = default;

    // A bucket of `words` 32-bit words, its runs' owners fitting 16 bits
    // around a base ("narrow"):
    //   the base; the lows of its n = words - 2 runs; n + 1 owner offsets
    //   from the base (0xFFFF for owner 0); 2 bytes of padding;
    // or, when they do not ("wide"):
    //   kWide | n; the lows, padded to 4 bytes; n + 1 owners.
    // Either way the first owner is that of the run the /16 begins in, so
    // that the owner of an address is the one after as many as the lows at
    // most the address's low half. The lows are biased (LowCount.h).
    static constexpr uint32_t kWide = 0x80000000u;
    static constexpr uint16_t kNoOwner = 0xFFFF;

    template <class TCount>
    static uint32_t Owner(const uint32_t* bucket, uint32_t words, uint16_t low, TCount count) {
        const uint32_t head = bucket[0];
        const auto* lows = reinterpret_cast<const uint16_t*>(bucket + 1);
        if (head < kWide) {
            const uint32_t n = words - 2;
            const uint16_t offset = lows[n + count(lows, n, low)];
            return offset == kNoOwner ? 0 : head + offset;
        }
        const uint32_t n = head - kWide;
        return bucket[1 + (n + 1) / 2 + count(lows, n, low)];
    }

    // Bucket h is FBuckets[FTop[h]] to FBuckets[FTop[h + 1] - 1].
    const uint32_t* FTop = nullptr;
    // Followed by room for the vector reads of the last bucket.
    const uint32_t* FBuckets = nullptr;
    void* FBlock = nullptr;
    size_t FAlignment = 0;
    size_t FBytes = 0;
};

}  // namespace norrith
