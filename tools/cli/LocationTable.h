// The distinct location texts and (Region, Org) pairs of the records read,
// kept as GBK bytes so that they outlive the database they came from: diff
// reads two databases, and the library holds one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cli {

// Thrown by LocationTable::Add when the distinct texts would pass
// LocationTable::kMaxTextBytes.
class TextsTooLarge : public std::length_error {
public:
    using std::length_error::length_error;
};

class LocationTable {
public:
    // The distinct texts kept, at most. Real databases hold a few MiB of
    // them; a file whose records point at the suffixes of one long text can
    // hold gigabytes, more than a table of texts should keep.
    static constexpr std::size_t kMaxTextBytes = std::size_t{32} << 20;

    // Pair 0 is the empty pair, the texts of an address that no record holds.
    static constexpr uint32_t kEmptyPair = 0;

    LocationTable();

    // The number of the pair (region, org), texts as the library hands them
    // out. Equal texts give equal numbers, from any database. Throws
    // TextsTooLarge rather than keep more than kMaxTextBytes of texts.
    uint32_t Add(const char* region, const char* org);

    // Texts are remembered by their address in the loaded database, where the
    // library keeps each text in one place; call this when another loads.
    void ForgetAddresses() { FByAddress.clear(); }

    uint32_t PairCount() const { return static_cast<uint32_t>(FPairs.size()); }
    uint32_t TextCount() const { return static_cast<uint32_t>(FTexts.size()); }
    uint32_t RegionOf(uint32_t pair) const { return FPairs[pair].first; }
    uint32_t OrgOf(uint32_t pair) const { return FPairs[pair].second; }
    // The text's bytes, ended by 0x00; the pointer stays valid with the table.
    const std::string& Text(uint32_t text) const { return FTexts[text]; }

private:
    uint32_t TextNumber(const char* text);

    std::deque<std::string> FTexts;  // a deque keeps each text where it is
    std::size_t FTextBytes = 0;
    std::unordered_map<std::string_view, uint32_t> FByBytes;
    std::unordered_map<const char*, uint32_t> FByAddress;
    std::vector<std::pair<uint32_t, uint32_t>> FPairs;
    std::unordered_map<uint64_t, uint32_t> FPairNumbers;
};

}  // namespace cli
