// The answer for every IPv4 address from one bucket of about 32 bytes, in
// one cache line or two neighbouring ones read at once: a direct table on
// the top 16 bits of the address (256 KiB, which mostly stays in L2) points
// at the bucket of that /16, which holds the low 16 bits of the starts of
// the runs that begin inside it beside their owners. A couple of vector
// compares pick the run.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "image/Memory.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        return Owner(FBuckets + begin, end - begin, static_cast<uint16_t>(address), CountNotAbove);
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
    // most the address's low half. The lows are kept with their top bit
    // flipped (kLowBias): SSE2 compares 16-bit lanes as signed numbers only,
    // and so biased they order as the lows do unsigned.
    static constexpr uint32_t kWide = 0x80000000u;
    static constexpr uint16_t kNoOwner = 0xFFFF;
    static constexpr uint16_t kLowBias = 0x8000;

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

    // How many of the `n` ascending biased `lows` are at most `low`. Reads
    // up to 16 lows from `lows` whatever `n` is.
    static uint32_t CountNotAbove(const uint16_t* lows, uint32_t n, uint16_t low) {
#if defined(__SSE2__)
        const uint32_t skipped = n > kVectorRuns ? Halve(lows, n, low) : 0;
        const __m128i key = _mm_set1_epi16(static_cast<short>(low ^ kLowBias));
        const __m128i first = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows)), key);
        const __m128i second = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows + 8)), key);
        // One bit a lane: the lanes above `low` come after those that are
        // not, and the bit at n stands for the end of the bucket.
        const auto above = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(first, second))) | 1u << n;
        return skipped + static_cast<uint32_t>(std::countr_zero(above));
#else
        return CountNotAbovePortable(lows, n, low);
#endif
    }
    static uint32_t CountNotAbovePortable(const uint16_t* lows, uint32_t n, uint16_t low) {
        const uint32_t skipped = n > kVectorRuns ? Halve(lows, n, low) : 0;
        uint32_t count = 0;
        for (uint32_t i = 0; i < n; ++i) count += (lows[i] ^ kLowBias) <= low;
        return skipped + count;
    }
    // Halves a bucket of more than kVectorRuns runs until that many are left
    // (as when a /16 is split into many small ranges): moves `lows` past
    // runs that are all at most `low`, and returns how many.
    static uint32_t Halve(const uint16_t*& lows, uint32_t& n, uint16_t low) {
        uint32_t skipped = 0;
        while (n > kVectorRuns) {
            const uint32_t half = n / 2;
            if ((lows[half] ^ kLowBias) <= low) {
                lows += half;
                skipped += half;
                n -= half;
            } else {
                n = half;
            }
        }
        return skipped;
    }
    static constexpr uint32_t kVectorRuns = 16;

    // Bucket h is FBuckets[FTop[h]] to FBuckets[FTop[h + 1] - 1].
    const uint32_t* FTop = nullptr;
    // Followed by room for the vector reads of the last bucket.
    const uint32_t* FBuckets = nullptr;
    void* FBlock = nullptr;
    size_t FAlignment = 0;
    size_t FBytes = 0;
};

}  // namespace norrith
