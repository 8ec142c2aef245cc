#include "DistinctTexts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cli {
namespace {

using Lengths = std::unordered_map<const char*, std::size_t>;

// The length of every text. From the highest address down, a text's search
// for its 0x00 stops at the next text above it, whose length is known: the
// two then end at the same 0x00. So each byte of the image is read once.
Lengths LengthsOf(std::vector<const char*> texts) {
    std::sort(texts.begin(), texts.end(), std::less<const char*>());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    Lengths lengths;
    lengths.reserve(texts.size());
    for (std::size_t i = texts.size(); i-- > 0;) {
        const char* text = texts[i];
        std::size_t length;
        if (i + 1 == texts.size()) {
            length = std::strlen(text);
        } else {
            const char* next = texts[i + 1];
            const auto before = static_cast<std::size_t>(next - text);
            const void* zero = std::memchr(text, 0, before);
            length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : before + lengths[next];
        }
        lengths.emplace(text, length);
    }
    return lengths;
}

// Distinct contents among texts at distinct addresses. Texts of one length
// at different addresses cannot overlap (the 0x00 ending the first would lie
// inside the second), so comparing the contents of same-length texts reads
// each byte of the image at most once.
std::size_t CountDistinct(const std::vector<const char*>& texts, const Lengths& lengths) {
    std::vector<std::pair<std::size_t, const char*>> byLength;
    byLength.reserve(texts.size());
    for (const char* text : texts) byLength.emplace_back(lengths.at(text), text);
    std::sort(byLength.begin(), byLength.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t distinct = 0;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < byLength.size();) {
        std::size_t j = i + 1;
        while (j < byLength.size() && byLength[j].first == byLength[i].first) ++j;
        if (j - i == 1) {
            ++distinct;
        } else {
            seen.clear();
            for (std::size_t k = i; k < j; ++k) seen.emplace(byLength[k].second, byLength[k].first);
            distinct += seen.size();
        }
        i = j;
    }
    return distinct;
}

}  // namespace

DistinctTextCounts CountDistinctTexts(const std::unordered_set<const char*>& regions,
                                      const std::unordered_set<const char*>& orgs) {
    std::vector<const char*> regionTexts(regions.begin(), regions.end());
    std::vector<const char*> orgTexts(orgs.begin(), orgs.end());
    std::vector<const char*> all = regionTexts;
    all.insert(all.end(), orgTexts.begin(), orgTexts.end());
    const Lengths lengths = LengthsOf(all);
    std::sort(all.begin(), all.end(), std::less<const char*>());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return {CountDistinct(all, lengths), CountDistinct(regionTexts, lengths), CountDistinct(orgTexts, lengths)};
}

}  // namespace cli
