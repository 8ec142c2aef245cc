#include "Database.h"

#include <algorithm>
#include <filesystem>

#include "AddressText.h"

namespace cli {

Database::Database(const std::string& path) : FPath(path) {
    bool loaded = false;
    try {
        loaded = LoadQQWry(path.c_str());
    } catch (const ENorrithLoadError& e) {
        throw DatabaseError(path + ": " + e.what());
    }
    if (!loaded) throw DatabaseError(path + ": not a valid QQWry database");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    FFileSize = ec ? 0 : static_cast<uint64_t>(size);
    FCount = GetIPCount();

    FRanges.reserve(static_cast<std::size_t>(FCount));
    FAscending = true;
    for (int32_t i = 1; i <= FCount; ++i) {
        const TIPInfoRec* r = GetIPInfoRec(i, 1);
        if (r == nullptr) throw DatabaseError(path + ": record " + std::to_string(i) + " cannot be read");
        if (r->EndIP < r->StartIP || (i > 1 && r->StartIP <= FRanges.back().End)) FAscending = false;
        FRanges.push_back({r->StartIP, r->EndIP});
    }
    if (FAscending) {
        FBucketStart.assign((1u << 16) + 1, 0);
        std::size_t i = 0;
        for (uint32_t bucket = 0; bucket <= (1u << 16); ++bucket) {
            while (i < FRanges.size() && (FRanges[i].Start >> 16) < bucket) ++i;
            FBucketStart[bucket] = static_cast<uint32_t>(i);
        }
    }
}

const TIPInfoRec* Database::Find(uint32_t address) const {
    if (!FAscending) return SearchIP(ToSearchValue(address));
    const uint32_t bucket = address >> 16;
    const auto first = FRanges.begin() + FBucketStart[bucket];
    const auto last = FRanges.begin() + FBucketStart[bucket + 1];
    // The holder, if any, is the last range starting at or below the
    // address: in this bucket, or the last one of the buckets before it.
    const auto next = std::partition_point(first, last, [address](const Range& r) { return r.Start <= address; });
    if (next == FRanges.begin()) return nullptr;
    const auto i = static_cast<std::size_t>(next - FRanges.begin()) - 1;
    if (address > FRanges[i].End) return nullptr;
    return GetIPInfoRec(static_cast<int32_t>(i + 1), 0);
}

}  // namespace cli
