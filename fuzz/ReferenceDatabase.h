// A slow, independent reading of a database file, used by the fuzz target to
// check every answer the library gives. It follows the format's rules in the
// plainest way (a recursive field reader, linear scans) and shares no code
// with the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct Record {
    uint32_t StartIP = 0;
    uint32_t EndIP = 0;
    std::string Region;
    std::string Org;
    int64_t RegionOffset = -1;  // where the Region text begins in the file, -1 when empty
    int64_t OrgOffset = -1;
};

class Database {
public:
    explicit Database(std::string bytes);

    bool Valid() const { return FValid; }
    int32_t Count() const { return FCount; }
    const std::string& Bytes() const { return FBytes; }

    // Record `index` (1..Count()) with its texts.
    Record Fetch(int32_t index) const;
    // The first record in index order whose range holds `numeric`, or 0.
    int32_t FirstHolding(uint32_t numeric) const;

private:
    struct Field {
        int64_t Offset;  // start of the text, -1 for the empty text
        uint64_t Next;   // where the next field begins
    };
    Field ReadField(uint64_t position, int redirects) const;
    uint32_t Number(uint64_t offset, int width) const;
    std::string TextAt(int64_t offset) const;

    std::string FBytes;
    bool FValid = false;
    int32_t FCount = 0;
    uint32_t FFirstIndex = 0;
};

}  // namespace reference
