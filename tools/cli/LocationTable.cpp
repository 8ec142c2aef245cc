/*
 * Numbers each distinct text and (Region, Org) pair once; TextNumber looks a text up by its
 * address, then by its bytes, before it stores a copy.
 */
#include "LocationTable.h"

#include <string>

namespace cli {

// Adding ("", "") first makes text 0 the empty text and pair 0 the empty pair, which is the pair
// kEmptyPair names.
LocationTable::LocationTable() { Add("", ""); }

uint32_t LocationTable::TextNumber(const char* text) {
    if (auto it = FByAddress.find(text); it != FByAddress.end()) return it->second;
    const std::string_view bytes(text);
    uint32_t number;
    if (auto it = FByBytes.find(bytes); it != FByBytes.end()) {
        number = it->second;
    } else {
        // The limit is checked as a subtraction, so no sum can overflow; FTextBytes never exceeds
        // kMaxTextBytes.
        if (bytes.size() > kMaxTextBytes - FTextBytes)
            throw TextsTooLarge("its records hold more than " + std::to_string(kMaxTextBytes >> 20) +
                                " MiB of distinct texts");
        FTextBytes += bytes.size();
        number = static_cast<uint32_t>(FTexts.size());
        FByBytes.emplace(FTexts.emplace_back(bytes), number);
    }
    FByAddress.emplace(text, number);
    return number;
}

uint32_t LocationTable::Add(const char* region, const char* org) {
    const uint32_t r = TextNumber(region);
    const uint32_t o = TextNumber(org);
    // The key packs Region into the high 32 bits and Org into the low ones: r=3, o=5 gives
    // 0x0000000300000005.
    const auto [it, added] = FPairNumbers.emplace((uint64_t{r} << 32) | o, static_cast<uint32_t>(FPairs.size()));
    if (added) FPairs.emplace_back(r, o);
    return it->second;
}

}  // namespace cli
