// A record's answer in 12 bytes, for the files whose lookups go through the
// start table: that table already holds the low half of every record's
// start, and a small image's offsets fit in 24 bits. A quarter fewer bytes
// than the full slot keeps more of a large file's slots in cache, and the
// slot read is what a lookup waits on.
#pragma once

#include <cstdint>
#include <cstring>

#include "lookup/AnswerSlot.h"

namespace norrith {

// Images of this many bytes or more keep the full slots: the empty text's
// offset, the image's size, must fit in 24 bits beside every other.
constexpr int32_t kPackedImageLimit = (int32_t{1} << 24) - 1;

struct TPackedSlot {
    uint32_t Last;
    // The high half of First, then Region and Org in 24 bits each, as one
    // 64-bit number: two loads expand a slot.
    uint32_t Rest[2];
};
static_assert(sizeof(TPackedSlot) == 12 && alignof(TPackedSlot) == 4);

// `slot` packed; its Region and Org must be below 2^24.
inline TPackedSlot PackSlot(const TAnswerSlot& slot) {
    const uint64_t rest = uint64_t{slot.First >> 16} | uint64_t{slot.Region} << 16 | uint64_t{slot.Org} << 40;
    TPackedSlot packed{slot.Last, {}};
    std::memcpy(packed.Rest, &rest, sizeof rest);
    return packed;
}

// The full slot again, given the low half of First.
inline TAnswerSlot ExpandSlot(const TPackedSlot& packed, uint16_t firstLow) {
    uint64_t rest;
    std::memcpy(&rest, packed.Rest, sizeof rest);
    return {static_cast<uint32_t>(rest & 0xFFFF) << 16 | firstLow, packed.Last,
            static_cast<uint32_t>(rest >> 16) & 0xFFFFFF, static_cast<uint32_t>(rest >> 40)};
}

}  // namespace norrith
