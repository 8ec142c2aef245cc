// The one search both address tables make: among the low 16 bits of the
// starts inside one /16, how many are at most an address's low 16 bits. The
// lows are kept with their top bit flipped (kLowBias): SSE2 compares 16-bit
// lanes as signed numbers only, and so biased they order as the lows do
// unsigned.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norrith {

constexpr uint16_t kLowBias = 0x8000;
// How many lows one count reads at once, whatever their number: the arrays
// of lows end with this many of padding.
constexpr uint32_t kVectorLows = 16;

// Halves `n` ascending lows of more than kVectorLows (as when a /16 is split
// into many small ranges) until that many are left: moves `lows` past those
// that are all at most `low`, and returns how many.
inline uint32_t HalveLows(const uint16_t*& lows, uint32_t& n, uint16_t low) {
    uint32_t skipped = 0;
    while (n > kVectorLows) {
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

// How many of the `n` ascending biased `lows` are at most `low`, by the
// portable code that targets without SSE2 run.
inline uint32_t CountLowsPortable(const uint16_t* lows, uint32_t n, uint16_t low) {
    const uint32_t skipped = n > kVectorLows ? HalveLows(lows, n, low) : 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) count += (lows[i] ^ kLowBias) <= low;
    return skipped + count;
}

// The same for at most kVectorLows lows, with two vector compares. Reads
// kVectorLows lows from `lows` whatever `n` is.
inline uint32_t CountFewLows(const uint16_t* lows, uint32_t n, uint16_t low) {
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<short>(low ^ kLowBias));
    const __m128i first = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows)), key);
    const __m128i second = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lows + 8)), key);
    // One bit a lane: the lanes above `low` come after those that are
    // not, and the bit at n stands for the end of the lows.
    const auto above = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(first, second))) | 1u << n;
    return static_cast<uint32_t>(std::countr_zero(above));
#else
    return CountLowsPortable(lows, n, low);
#endif
}

// CountLowsPortable by vector compares where the target has them.
inline uint32_t CountLows(const uint16_t* lows, uint32_t n, uint16_t low) {
#if defined(__SSE2__)
    const uint32_t skipped = n > kVectorLows ? HalveLows(lows, n, low) : 0;
    return skipped + CountFewLows(lows, n, low);
#else
    return CountLowsPortable(lows, n, low);
#endif
}

}  // namespace norrith
