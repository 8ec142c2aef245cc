// The answer for every IPv4 address in one cache line or two: a direct table
// on the top 16 bits of the address (256 KiB, which stays in L2) gives the
// runs that begin inside that /16; the low 16 bits of their starts lie side
// by side and a couple of vector compares pick the run. The owners lie in an
// array of their own, fetched at the same time as the starts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // The owner, or 0.
    uint32_t Find(uint32_t address) const {
        const uint32_t begin = FTop[address >> 16];
        const uint32_t end = FTop[(address >> 16) + 1];
        Prefetch(FOwners + begin);
        Prefetch(FOwners + end);
        return FOwners[begin + CountNotAbove(FLows + begin, end - begin, static_cast<uint16_t>(address))];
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

    static void Prefetch(const void* p) {
#if defined(__GNUC__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
    }

    // How many of the `n` ascending `lows` are at most `low`. Reads up to 16
    // lows from `lows` whatever `n` is.
    static uint32_t CountNotAbove(const uint16_t* lows, uint32_t n, uint16_t low) {
#if defined(__SSE2__)
        uint32_t skipped = n > kVectorRuns ? Narrow(lows, n, low) : 0;
        // SSE2 compares signed lanes only: moving both sides by 0x8000 keeps
        // their order as unsigned numbers.
        const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i key = _mm_set1_epi16(static_cast<short>(low ^ 0x8000u));
        const __m128i first = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows)), bias);
        const __m128i second = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows + 8)), bias);
        // Two mask bits a lane; the lanes above `low` come after those that
        // are not, and the bit at 2n stands for the end of the bucket.
        const uint64_t above = static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(first, key)))) |
                               static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(second, key)))) << 16 |
                               uint64_t{1} << (2 * n);
        return skipped + static_cast<uint32_t>(std::countr_zero(above)) / 2;
#else
        return CountNotAbovePortable(lows, n, low);
#endif
    }
    static uint32_t CountNotAbovePortable(const uint16_t* lows, uint32_t n, uint16_t low) {
        uint32_t skipped = n > kVectorRuns ? Narrow(lows, n, low) : 0;
        uint32_t count = 0;
        for (uint32_t i = 0; i < n; ++i) count += lows[i] <= low;
        return skipped + count;
    }
    // Halves a bucket of more than kVectorRuns runs until that many are left
    // (as when a /16 is split into many small ranges): moves `lows` past
    // runs that are all at most `low`, and returns how many.
    static uint32_t Narrow(const uint16_t*& lows, uint32_t& n, uint16_t low) {
        uint32_t skipped = 0;
        while (n > kVectorRuns) {
            const uint32_t half = n / 2;
            if (lows[half] <= low) {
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

    // FTop[h] is the number of runs that begin below h << 16, FTop[65536] all
    // of them; the runs of /16 h are FTop[h] to FTop[h+1]-1.
    const uint32_t* FTop = nullptr;
    // FOwners[i + 1] is the owner of run i, so that the run before a /16's
    // first (the one that holds its first address) is FOwners[FTop[h]].
    const uint32_t* FOwners = nullptr;
    // The low 16 bits of each run's start, then room for one vector read past
    // the last.
    const uint16_t* FLows = nullptr;
    void* FBlock = nullptr;
    size_t FAlignment = 0;
    size_t FBytes = 0;
};

}  // namespace norrith
