// Matching a GBK search text against the texts of a database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Image.h"

namespace norrith {

// Texts are GBK: a lead byte 0x81..0xFE followed by a trail byte 0x40..0xFE
// (not 0x7F) is one character, every other byte is one character by itself.
// Matches begin and end on character boundaries, and case folding touches
// only a..z standing as characters of their own.

inline bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
inline bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline uint8_t Fold(uint8_t b) { return b >= 0x61 && b <= 0x7A ? static_cast<uint8_t>(b - 0x20) : b; }

// The length of the character at `p` in a text ended by 0x00.
inline size_t CharLengthAt(const uint8_t* p) { return IsLead(p[0]) && IsTrail(p[1]) ? 2 : 1; }

// Matching works on characters, one number each: a one-byte character is its
// byte, folded where the search ignores case; a two-byte character is its
// lead byte << 8 | trail byte, above every one-byte character.
class TTextMatcher {
public:
    TTextMatcher(const char* pattern, bool exact, bool ignoreCase)
        : FPattern(reinterpret_cast<const uint8_t*>(pattern), reinterpret_cast<const uint8_t*>(pattern) + std::strlen(pattern)),
          FFoldable(FPattern.size(), false),
          FExact(exact),
          FIgnoreCase(ignoreCase) {
        for (size_t at = 0; at < FPattern.size();) {
            size_t length;
            FChars.push_back(CharAt(reinterpret_cast<const uint8_t*>(pattern) + at, length));
            if (length == 1 && ignoreCase) {
                FFoldable[at] = true;
                FPattern[at] = Fold(FPattern[at]);
                FFoldsLetters |= FPattern[at] >= 'A' && FPattern[at] <= 'Z';
            }
            at += length;
            FPrefixBytes.push_back(static_cast<uint32_t>(at));
        }
        // For each prefix of the pattern, the longest prefix that is also its
        // proper suffix: where a partial match goes on after a mismatch.
        FBorders.assign(FChars.size(), 0);
        for (size_t i = 1, k = 0; i < FChars.size(); ++i) {
            while (k > 0 && FChars[i] != FChars[k]) k = FBorders[k - 1];
            if (FChars[i] == FChars[k]) ++k;
            FBorders[i] = static_cast<uint32_t>(k);
        }
    }

    bool Exact() const { return FExact; }
    uint32_t CharCount() const { return static_cast<uint32_t>(FChars.size()); }
    // The bytes of the pattern's first `chars` characters.
    uint32_t PrefixBytes(uint32_t chars) const { return chars == 0 ? 0 : FPrefixBytes[chars - 1]; }

    // The character at `p` in a text ended by 0x00, and its length.
    NORRITH_HOT uint32_t CharAt(const uint8_t* p, size_t& length) const {
        if (IsLead(p[0]) && IsTrail(p[1])) {
            length = 2;
            return uint32_t{p[0]} << 8 | p[1];
        }
        length = 1;
        return FIgnoreCase ? Fold(p[0]) : p[0];
    }

    // How many pattern characters are matched after one more text character
    // `c`, when `matched` (fewer than all) were before it.
    uint32_t Next(uint32_t matched, uint32_t c) const {
        while (matched > 0 && FChars[matched] != c) matched = FBorders[matched - 1];
        return FChars[matched] == c ? matched + 1 : 0;
    }

    size_t Bytes() const { return FPattern.size(); }

    // False when the `length` bytes at `bytes` cannot hold a match: a byte
    // search that ignores where characters begin, a letter the search folds
    // matching in either case.
    bool MayBeIn(const uint8_t* bytes, size_t length) const {
        const size_t n = FPattern.size();
        if (length < n) return false;
        const size_t starts = length - (n - 1);  // places a match may begin
        size_t at = 0;
#if defined(__GNUC__)
        if (starts >= kBlocksFrom && BlocksMayHold(bytes, starts, at)) return true;
#endif
        if (FFoldsLetters) {
            for (; at < starts; ++at)
                if (MayBeginAt(bytes + at)) return true;
            return false;
        }
        // The pattern's own bytes: the C library finds the first byte faster.
        for (const uint8_t* p = bytes + at; p < bytes + starts; ++p) {
            p = static_cast<const uint8_t*>(std::memchr(p, FPattern[0], static_cast<size_t>(bytes + starts - p)));
            if (!p) return false;
            if (std::memcmp(p + 1, FPattern.data() + 1, n - 1) == 0) return true;
        }
        return false;
    }

    // Whether the text at `text`, ended by 0x00, contains the pattern.
    bool Contains(const uint8_t* text) const {
        uint32_t matched = 0;
        for (size_t at = 0, length; text[at] != 0; at += length)
            if ((matched = Next(matched, CharAt(text + at, length))) == FChars.size()) return true;
        return false;
    }

    // The text from `text` on is the pattern; reads no further than its end.
    bool Equals(const uint8_t* text) const { return MatchesAt(text) && text[FPattern.size()] == 0; }

private:
    static constexpr size_t kBlock = 16;
    // Shorter stretches, most texts among them, are not worth the blocks' setting up.
    static constexpr size_t kBlocksFrom = 256;

#if defined(__GNUC__)
    // For MayBeIn over long stretches, such as the whole file: compares the
    // pattern's first and last bytes at kBlock places at once, and only where
    // both agree the bytes between. True when a match may begin before
    // `starts`; else false, with `at` where the places left to try begin.
    bool BlocksMayHold(const uint8_t* bytes, size_t starts, size_t& at) const {
        using TLanes = uint8_t __attribute__((vector_size(kBlock)));
        const size_t last = FPattern.size() - 1;
        TLanes firstBits, firstByte, lastBits, lastByte;
        for (size_t k = 0; k < kBlock; ++k) {
            firstBits[k] = LooseBits(0);
            firstByte[k] = LooseByte(0);
            lastBits[k] = LooseBits(last);
            lastByte[k] = LooseByte(last);
        }
        for (at = 0; starts - at >= kBlock; at += kBlock) {
            TLanes firsts, lasts;
            std::memcpy(&firsts, bytes + at, kBlock);
            std::memcpy(&lasts, bytes + at + last, kBlock);
            const auto agree = ((firsts | firstBits) == firstByte) & ((lasts | lastBits) == lastByte);
            uint64_t halves[2];
            std::memcpy(halves, &agree, sizeof halves);
            if ((halves[0] | halves[1]) == 0) continue;
            for (size_t k = at; k < at + kBlock; ++k)
                if (MayBeginAt(bytes + k)) return true;
        }
        return false;
    }
#endif

    // The pattern's bytes at `p`, letters the search folds in either case.
    bool MayBeginAt(const uint8_t* p) const {
        for (size_t j = 0; j < FPattern.size(); ++j)
            if ((p[j] | LooseBits(j)) != LooseByte(j)) return false;
        return true;
    }

    // For MayBeIn: 0x20 where the pattern's byte `j` is a letter the search
    // folds, so that or-ing it in makes either case of the letter one byte.
    uint8_t LooseBits(size_t j) const { return FFoldable[j] && FPattern[j] >= 'A' && FPattern[j] <= 'Z' ? 0x20 : 0; }
    uint8_t LooseByte(size_t j) const { return static_cast<uint8_t>(FPattern[j] | LooseBits(j)); }

    // Stops at the text's 0x00 at the latest: no pattern byte is 0x00.
    bool MatchesAt(const uint8_t* text) const {
        for (size_t j = 0; j < FPattern.size(); ++j) {
            const uint8_t b = FFoldable[j] ? Fold(text[j]) : text[j];
            if (b != FPattern[j]) return false;
        }
        return true;
    }

    std::vector<uint8_t> FPattern;  // folded where it stands as one-byte characters
    std::vector<bool> FFoldable;
    std::vector<uint32_t> FChars;
    std::vector<uint32_t> FPrefixBytes;  // bytes of the first i + 1 characters
    std::vector<uint32_t> FBorders;
    bool FExact;
    bool FIgnoreCase;
    bool FFoldsLetters = false;  // a letter of the pattern matches in either case
};

}  // namespace norrith
