/*
 * Walks records from start on, fetching each afresh and matching the pattern against Region, Org
 * or both with TextMatches; returns false once its cost estimate passes the budget.
 */
#include "ReferenceSearch.h"

#include <algorithm>

#include "ReferenceText.h"

namespace reference {

bool SearchRecord(const Database& db, int32_t start, const std::string& pattern, uint8_t mode, uint64_t budget,
                  int32_t& found) {
    found = 0;
    // Mode 3 searches Region and then Org; dropping bit 2 turns it into a Region mode for the
    // switch.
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
        // Each record costs 16 plus its text length times the pattern length plus one.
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
