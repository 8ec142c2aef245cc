#include "image/Database.h"

#include <algorithm>
#include <cstring>

namespace norrith {

bool HeaderPasses(const uint8_t* header, int64_t fileSize, int32_t& firstIndex, int32_t& lastIndex) {
    if (fileSize < static_cast<int64_t>(kHeaderSize)) return false;
    // The header values count as signed: a top bit set fails these tests.
    firstIndex = static_cast<int32_t>(Load32(header));
    lastIndex = static_cast<int32_t>(Load32(header + 4));
    return firstIndex > static_cast<int32_t>(kHeaderSize) && lastIndex > firstIndex && lastIndex <= fileSize;
}

namespace {

// The greatest byte `at` (below 7) of the `count` index entries from `entry`
// on. Sixteen entries are seven blocks of 16 bytes, in each of which the
// wanted bytes lie in the same lanes, so the blocks are masked and their
// greatest bytes kept lane by lane.
uint32_t MaxEntryByte(const uint8_t* entry, int32_t count, int at) {
    uint32_t most = 0;
    int32_t i = 0;
#if defined(__GNUC__)
    using TLanes = uint8_t __attribute__((vector_size(16)));
    TLanes masks[kEntrySize], greatest = {};
    for (uint32_t b = 0; b < kEntrySize; ++b)
        for (uint32_t k = 0; k < 16; ++k) masks[b][k] = (b * 16 + k) % kEntrySize == static_cast<uint32_t>(at) ? 0xFF : 0;
    for (; i + 16 <= count; i += 16, entry += 16 * kEntrySize) {
        for (uint32_t b = 0; b < kEntrySize; ++b) {
            TLanes block;
            std::memcpy(&block, entry + 16 * b, 16);
            block &= masks[b];
            greatest = greatest > block ? greatest : block;
        }
    }
    for (int k = 0; k < 16; ++k) most = std::max<uint32_t>(most, greatest[k]);
#endif
    for (; i < count; ++i, entry += kEntrySize) most = std::max<uint32_t>(most, entry[at]);
    return most;
}

// Rule 5 for every EndIP: the furthest record must end inside the file, at
// or before `limit`. The top bytes of the record offsets decide most files;
// only where the highest equals the limit's are whole offsets read.
bool EveryEndIpInFile(const uint8_t* entry, int32_t count, uint32_t limit) {
    const uint32_t highest = MaxEntryByte(entry, count, kEntrySize - 1);
    if (highest != limit >> 16) return highest < limit >> 16;
    for (int32_t i = 0; i < count; ++i, entry += kEntrySize)
        if (Load24(entry + kAddressSize) > limit) return false;
    return true;
}

}  // namespace

bool ValidateDatabase(TDatabase& db) {
    const TDatabaseImage& image = db.Image;
    const uint8_t* header = ImageAt(image, 0, kHeaderSize);
    int32_t firstIndex, lastIndex;
    if (!header || !HeaderPasses(header, image.Size, firstIndex, lastIndex)) return false;
    db.RecordCount = (lastIndex - firstIndex) / static_cast<int32_t>(kEntrySize) + 1;

    // Entries follow each other, so they all lie in the file when the last does.
    const uint8_t* entry = ImageAt(image, static_cast<uint32_t>(firstIndex), static_cast<uint32_t>(db.RecordCount) * kEntrySize);
    if (!entry || !EveryEndIpInFile(entry, db.RecordCount, static_cast<uint32_t>(image.Size) - kAddressSize)) return false;
    db.Entries = entry;
    return true;
}

}  // namespace norrith
