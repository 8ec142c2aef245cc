#include "ReferenceSearch.h"

#include <algorithm>
#include <vector>

namespace reference {
namespace {

std::vector<std::string> Characters(const std::string& text, bool ignoreCase) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
        const bool pair = lead >= 0x81 && lead <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F;
        const size_t length = pair ? 2 : 1;
        std::string c = text.substr(i, length);
        if (ignoreCase && length == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
        out.push_back(std::move(c));
        i += length;
    }
    return out;
}

}  // namespace

bool TextMatches(const std::string& text, const std::string& pattern, bool exact, bool ignoreCase) {
    const auto t = Characters(text, ignoreCase);
    const auto p = Characters(pattern, ignoreCase);
    if (exact) return t == p;
    return std::search(t.begin(), t.end(), p.begin(), p.end()) != t.end();
}

bool SearchRecord(const Database& db, int32_t start, const std::string& pattern, uint8_t mode, uint64_t budget,
                  int32_t& found) {
    found = 0;
    const bool both = (mode & 3) == 3;
    if (both) mode = static_cast<uint8_t>(mode & ~2);
    if (pattern.empty() || !db.Valid() || start > db.Count()) return true;
    switch (mode) {
    case 1: case 2: case 5: case 6: case 9: case 10: case 13: case 14:
        break;
    default:
        return true;
    }
    const bool exact = mode & 4, ignoreCase = mode & 8;
    uint64_t spent = 0;
    for (int32_t i = std::max(start, 1); i <= db.Count(); ++i) {
        const Record r = db.Fetch(i);
        spent += 16 + (r.Region.size() + r.Org.size()) * (pattern.size() + 1);
        if (spent > budget) return false;
        bool match = (mode & 1) ? TextMatches(r.Region, pattern, exact, ignoreCase)
                                : TextMatches(r.Org, pattern, exact, ignoreCase);
        if (!match && both) match = TextMatches(r.Org, pattern, exact, ignoreCase);
        if (match) {
            found = i;
            return true;
        }
    }
    return true;
}

}  // namespace reference
