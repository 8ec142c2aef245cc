#include "DistinctTexts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

namespace cli {

// Lengths first: from the highest address down, a text's search for its
// 0x00 stops at the next text above it, whose length is known; if that one
// begins inside it, the two end at the same 0x00. So each byte is read once.
// Then contents, compared only among texts of the same length: texts of one
// length that lie in one handle cannot overlap (the 0x00 ending the first
// would lie inside the second), and a text alone of its length is not read
// again at all.
void TextNumbers::Number() {
    const std::size_t count = FTexts.size();
    std::vector<uint32_t> byAddress(count);
    std::iota(byAddress.begin(), byAddress.end(), 0u);
    std::sort(byAddress.begin(), byAddress.end(),
              [&](uint32_t a, uint32_t b) { return std::less<const char*>()(FTexts[a], FTexts[b]); });
    std::vector<std::size_t> lengths(count);  // by place
    for (std::size_t i = count; i-- > 0;) {
        const char* text = FTexts[byAddress[i]];
        std::size_t& length = lengths[byAddress[i]];
        if (i + 1 == count) {
            length = std::strlen(text);
            continue;
        }
        const char* next = FTexts[byAddress[i + 1]];
        const auto before = static_cast<std::size_t>(next - text);
        const void* zero = std::memchr(text, 0, before);
        length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                      : before + lengths[byAddress[i + 1]];
    }

    std::vector<uint32_t> byLength(count);
    std::iota(byLength.begin(), byLength.end(), 0u);
    std::sort(byLength.begin(), byLength.end(), [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
    FNumbers.assign(count, 0);
    FLengths.clear();
    std::unordered_map<std::string_view, uint32_t> seen;
    for (std::size_t i = 0; i < count;) {
        const std::size_t length = lengths[byLength[i]];
        std::size_t j = i + 1;
        while (j < count && lengths[byLength[j]] == length) ++j;
        seen.clear();
        for (std::size_t k = i; k < j; ++k) {
            const uint32_t place = byLength[k];
            uint32_t number = Count();
            if (j - i > 1) number = seen.emplace(std::string_view(FTexts[place], length), number).first->second;
            if (number == Count()) FLengths.push_back(length);
            FNumbers[place] = number;
        }
        i = j;
    }
}

DistinctTextCounts CountDistinctTexts(const std::unordered_set<const char*>& regions,
                                      const std::unordered_set<const char*>& orgs) {
    TextNumbers numbers;
    std::vector<uint32_t> regionPlaces, orgPlaces;
    for (const char* text : regions) regionPlaces.push_back(numbers.Place(text));
    for (const char* text : orgs) orgPlaces.push_back(numbers.Place(text));
    numbers.Number();
    const auto distinct = [&](const std::vector<uint32_t>& places) {
        std::unordered_set<uint32_t> found;
        for (const uint32_t place : places) found.insert(numbers.Of(place));
        return found.size();
    };
    return {numbers.Count(), distinct(regionPlaces), distinct(orgPlaces)};
}

}  // namespace cli
