// What a search must answer, worked out from the records' texts as fetching
// gives them and the reference matcher.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../../fuzz/ReferenceText.h"
#include "norrith.h"

namespace testdb {

// Region and Org of every record of the loaded database, fetched one by one.
using TextPairs = std::vector<std::pair<std::string, std::string>>;
inline TextPairs FetchedTexts() {
    TextPairs texts;
    for (int32_t i = 1; i <= GetIPCount(); ++i) {
        const TIPInfoRec* r = GetIPInfoRec(i, 0);
        texts.emplace_back(r->Region, r->Org);
    }
    return texts;
}

// Whether a record with these texts matches `pattern` in search mode `mode`.
inline bool RecordMatches(const std::string& region, const std::string& org, const std::string& pattern, int mode) {
    const bool exact = mode & smExact, fold = mode & smIgnoreCase;
    return ((mode & smRegion) && reference::TextMatches(region, pattern, exact, fold)) ||
           ((mode & smOrg) && reference::TextMatches(org, pattern, exact, fold));
}

// The first record from `start` on that matches, or 0.
inline int32_t FirstMatch(const TextPairs& texts, int32_t start, const std::string& pattern, int mode) {
    for (int32_t i = std::max(start, 1); i <= static_cast<int32_t>(texts.size()); ++i) {
        const auto& [region, org] = texts[static_cast<size_t>(i - 1)];
        if (RecordMatches(region, org, pattern, mode)) return i;
    }
    return 0;
}

// Every match the library gives, each search starting after the last match,
// as a caller stepping through the matches does.
inline std::vector<int32_t> WalkedMatches(const std::string& pattern, int mode) {
    std::vector<int32_t> found;
    for (int32_t start = 1;;) {
        const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), static_cast<uint8_t>(mode));
        if (!r) return found;
        found.push_back(r->Index);
        start = r->Index + 1;
    }
}

}  // namespace testdb
