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

    FStarts.reserve(static_cast<std::size_t>(FCount));
    FEnds.reserve(static_cast<std::size_t>(FCount));
    FAscending = true;
    for (int32_t i = 1; i <= FCount; ++i) {
        const TIPInfoRec* r = GetIPInfoRec(i, 1);
        if (r == nullptr) throw DatabaseError(path + ": record " + std::to_string(i) + " cannot be read");
        if (r->EndIP < r->StartIP || (i > 1 && r->StartIP <= FEnds.back())) FAscending = false;
        FStarts.push_back(r->StartIP);
        FEnds.push_back(r->EndIP);
    }
    if (FAscending) {
        FBucketStart.assign((1u << 16) + 1, 0);
        std::size_t i = 0;
        for (uint32_t bucket = 0; bucket <= (1u << 16); ++bucket) {
            while (i < FStarts.size() && (FStarts[i] >> 16) < bucket) ++i;
            FBucketStart[bucket] = static_cast<uint32_t>(i);
        }
    }
}

const TIPInfoRec* Database::Find(uint32_t address) const {
    if (!FAscending) return SearchIP(ToSearchValue(address));
    const uint32_t bucket = address >> 16;
    const auto first = FStarts.begin() + FBucketStart[bucket];
    const auto last = FStarts.begin() + FBucketStart[bucket + 1];
    // The holder, if any, is the last range starting at or below the
    // address: in this bucket, or the last one of the buckets before it.
    const auto next = std::upper_bound(first, last, address);
    if (next == FStarts.begin()) return nullptr;
    const auto i = static_cast<std::size_t>(next - FStarts.begin()) - 1;
    if (address > FEnds[i]) return nullptr;
    return GetIPInfoRec(static_cast<int32_t>(i + 1), 0);
}

}  // namespace cli
