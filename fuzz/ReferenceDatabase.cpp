/*
 * Reads the file the plain way: an 8-byte header gives the offsets of the first and last 7-byte
 * index entries. Each entry holds a 4-byte start and a 3-byte record offset, and each record holds
 * a 4-byte end followed by two location fields. The constructor checks the header and every entry
 * once, and sets Valid and Count only when all of them fit. Fetch and FirstHolding then read
 * numbers straight from the bytes and rely on that check.
 */
#include "ReferenceDatabase.h"

#include <utility>

namespace reference {

Database::Database(std::string bytes) : FBytes(std::move(bytes)) {
    const uint64_t size = FBytes.size();
    if (size < 8) return;
    const auto first = static_cast<int32_t>(Number(0, 4));
    const auto last = static_cast<int32_t>(Number(4, 4));
    // Offsets are read as int32, so a header value with the top bit set turns negative and fails;
    // the header values 25 and 32 give (32-25)/7+1 = 2 records.
    if (first <= 8 || last <= first || static_cast<uint64_t>(last) > size) return;
    const int32_t count = (last - first) / 7 + 1;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t entry = static_cast<uint64_t>(first) + static_cast<uint64_t>(i) * 7;
        if (entry + 7 > size) return;
        if (static_cast<uint64_t>(Number(entry + 4, 3)) + 4 > size) return;
    }
    FValid = true;
    FCount = count;
    FFirstIndex = static_cast<uint32_t>(first);
}

uint32_t Database::Number(uint64_t offset, int width) const {
    uint32_t v = 0;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(FBytes[offset + static_cast<uint64_t>(i)]);
    return v;
}

// One location field. A field that cannot be read (past the end, a cut
// redirect offset, a 17th redirect) is empty and leaves the position where it
// began; a move redirect passes on where its target's read ended, a return
// redirect always comes back 4 bytes past its 0x02.
Database::Field Database::ReadField(uint64_t position, int redirects) const {
    const uint64_t size = FBytes.size();
    if (position >= size) return {-1, position};
    const auto kind = static_cast<uint8_t>(FBytes[position]);
    if (kind == 0x00 || kind == 0xFF) return {-1, position};
    if (kind == 0x01 || kind == 0x02) {
        if (redirects == 16 || position + 4 > size) return {-1, position};
        const Field target = ReadField(Number(position + 1, 3), redirects + 1);
        return {target.Offset, kind == 0x01 ? target.Next : position + 4};
    }
    uint64_t end = position;
    while (end < size && FBytes[end] != '\0') ++end;
    // A text cut by the end of the file runs to the end, and the next field then starts at size.
    return {static_cast<int64_t>(position), end < size ? end + 1 : size};
}

std::string Database::TextAt(int64_t offset) const {
    if (offset < 0) return {};
    const auto from = static_cast<size_t>(offset);
    const size_t end = FBytes.find('\0', from);
    return FBytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

Record Database::Fetch(int32_t index) const {
    const uint64_t entry = FFirstIndex + static_cast<uint64_t>(index - 1) * 7;
    Record r;
    r.StartIP = Number(entry, 4);
    const uint32_t recordOffset = Number(entry + 4, 3);
    r.EndIP = Number(recordOffset, 4);
    const Field region = ReadField(static_cast<uint64_t>(recordOffset) + 4, 0);
    const Field org = ReadField(region.Next, 0);
    r.RegionOffset = region.Offset;
    r.OrgOffset = org.Offset;
    r.Region = TextAt(region.Offset);
    r.Org = TextAt(org.Offset);
    return r;
}

int32_t Database::FirstHolding(uint32_t numeric) const {
    // Scans in index order with no assumption of sorted ranges, so the first holding record wins.
    for (int32_t i = 1; i <= FCount; ++i) {
        const uint64_t entry = FFirstIndex + static_cast<uint64_t>(i - 1) * 7;
        const uint32_t start = Number(entry, 4);
        const uint32_t end = Number(Number(entry + 4, 3), 4);
        if (start <= numeric && numeric <= end) return i;
    }
    return 0;
}

}  // namespace reference
