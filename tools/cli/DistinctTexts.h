// Counting the distinct location texts of a database, by content, in time
// that follows the records and the image's size, not records x text length:
// many records may point at the suffixes of one long text.
#pragma once

#include <cstddef>
#include <unordered_set>

namespace cli {

struct DistinctTextCounts {
    std::size_t All = 0;
    std::size_t Region = 0;
    std::size_t Org = 0;
};

// `regions` and `orgs` hold each text's address once: non-empty texts that
// the library handed out in place, so all of them lie in its one image.
DistinctTextCounts CountDistinctTexts(const std::unordered_set<const char*>& regions,
                                      const std::unordered_set<const char*>& orgs);

}  // namespace cli
