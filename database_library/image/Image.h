// The bytes of one database file in memory, and the reads of them.
//
// Every read of an image goes through ImageAt(), which refuses any range
// that is not wholly inside the file, so a damaged file can make a text
// empty but never make a read leave the block. The few loops that read
// without it say so where they do.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "image/Memory.h"

// The field reader sits in the inner loop of every scan; what the loop
// seldom needs is kept out of it.
#if defined(__GNUC__)
#define NORRITH_HOT [[gnu::always_inline]] inline
#define NORRITH_COLD [[gnu::noinline, gnu::cold]]
#define NORRITH_LOOP [[gnu::noinline, gnu::hot]]
#else
#define NORRITH_HOT inline
#define NORRITH_COLD
#define NORRITH_LOOP
#endif

namespace norrith {

// Zero bytes of our own after the file's: a text running to the end of the
// file is still terminated, and a number of 4 bytes read at the end of the
// file reads zeros beyond it.
constexpr uint32_t kImagePadding = 8;

// Gives a block back by the means that got it: a mapping of `MappedBytes`
// bytes, or new[] when that is 0. A `Reusable` mapping may be kept for the
// next image instead (see AllocateBlock).
struct TImageRelease {
    size_t MappedBytes = 0;
    bool Reusable = false;
    void operator()(uint8_t* bytes) const;
};

using TBlock = std::unique_ptr<uint8_t[], TImageRelease>;

// The bytes of one file, followed by kImagePadding zero bytes.
struct TDatabaseImage {
    TBlock Bytes;
    int32_t Size = 0;
};

// A block of `bytes` bytes, or null when the memory cannot be had. A
// `reusable` block (an image's) may be the spare mapping the last image
// given back left, and may become it. Safe from any thread.
TBlock AllocateBlock(size_t bytes, bool reusable);

// The one bounds check: `width` bytes at `offset`, or null when any of them
// lies outside the file.
inline const uint8_t* ImageAt(const TDatabaseImage& image, uint64_t offset, uint32_t width) {
    if (offset + width > static_cast<uint64_t>(image.Size)) return nullptr;
    return image.Bytes.get() + offset;
}

inline uint32_t ReverseBytes(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24; }

// Little-endian numbers at a place ImageAt() has vouched for. Load24 reads
// a fourth byte, which is at worst the image's own trailing 0x00.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = ReverseBytes(v);
    return v;
}
inline uint32_t Load24(const uint8_t* p) { return Load32(p) & 0xFFFFFF; }

}  // namespace norrith
