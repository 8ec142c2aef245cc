// Location texts told apart by content, in time that follows the records and
// the bytes the texts lie in, not records x text length: many records may
// point at the suffixes of one long text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FlatIndex.h"

namespace cli {

// Texts from any number of open handles, first known by where they lie
// (their place), then numbered by content: texts of the same content get
// the same number wherever they lie.
class TextNumbers {
public:
    // The place of `text`, NUL-terminated: the same for the same address,
    // 0, 1, 2... in the order first seen.
    uint32_t Place(const char* text) {
        const auto [place, added] =
            FPlaceOf.Insert(reinterpret_cast<uintptr_t>(text), static_cast<uint32_t>(FTexts.size()));
        if (added) FTexts.push_back(text);
        return place;
    }

    // Numbers the texts placed so far by content; Of() and the rest answer
    // from then on, until the next Place().
    void Number();

    const char* Text(uint32_t place) const { return FTexts[place]; }
    // The number of the text at `place`, 0 to Count() - 1.
    uint32_t Of(uint32_t place) const { return FNumbers[place]; }
    // How many distinct contents.
    uint32_t Count() const { return static_cast<uint32_t>(FLengths.size()); }
    // The length of the texts of a number.
    std::size_t Length(uint32_t number) const { return FLengths[number]; }

private:
    FlatIndex FPlaceOf;
    std::vector<const char*> FTexts;    // by place
    std::vector<uint32_t> FNumbers;     // by place
    std::vector<std::size_t> FLengths;  // by number
};

struct DistinctTextCounts {
    std::size_t All = 0;
    std::size_t Region = 0;
    std::size_t Org = 0;
};

// `regions` and `orgs` hold each text's address once.
DistinctTextCounts CountDistinctTexts(const std::unordered_set<const char*>& regions,
                                      const std::unordered_set<const char*>& orgs);

}  // namespace cli
