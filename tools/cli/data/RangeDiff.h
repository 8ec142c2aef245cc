// What changes between two databases as lookup answers them: the ranges
// of addresses whose texts differ, found by walking both databases'
// answering spans side by side. diff prints them; update counts them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "AddressMap.h"
#include "Database.h"
#include "DistinctTexts.h"

namespace cli {

// One database as lookup answers it: the spans of the whole address space,
// each with the texts of its record, known by where they lie in the open
// handle.
struct DiffSide {
    DiffSide(const Database& database, TextNumbers& texts);

    const Database& Db;
    std::vector<AddressSpan> Spans;
    std::vector<std::pair<uint32_t, uint32_t>> Places;  // of each span's Region and Org
    std::vector<uint32_t> Pairs;  // of each span: equal numbers for equal texts, in either database
};

// A range of addresses whose old texts are one pair and new texts another.
struct RangeChange {
    uint64_t Start;
    uint64_t End;
    uint32_t Old, New;             // pairs
    std::size_t OldSpan, NewSpan;  // spans that hold them, for the texts and the record to name
};

class RangeDiff {
public:
    // Both databases stay open while the object lives. Texts are compared
    // where they lie in the handles, so GBK handles do best.
    RangeDiff(const Database& old, const Database& now);

    const DiffSide& Old() const { return FOld; }
    const DiffSide& New() const { return FNew; }
    const TextNumbers& Texts() const { return FTexts; }

    // Calls change(c) for each range, in address order; neighbouring
    // addresses share a range when both their old and new texts do.
    template <typename Change>
    void ForEachChange(Change&& change) const;

    // The number of ranges ForEachChange() gives.
    uint64_t CountChanges() const;

private:
    TextNumbers FTexts;
    DiffSide FOld;
    DiffSide FNew;
};

template <typename Change>
void RangeDiff::ForEachChange(Change&& change) const {
    // Both span lists tile the address space: walk them side by side, one
    // piece for each stretch between the boundaries of either.
    bool pending = false;
    RangeChange c{};
    std::size_t i = 0, j = 0;
    for (uint64_t at = 0; at < (uint64_t{1} << 32);) {
        const uint64_t end = std::min<uint64_t>(FOld.Spans[i].End, FNew.Spans[j].End);
        const uint32_t oldPair = FOld.Pairs[i], newPair = FNew.Pairs[j];
        if (oldPair != newPair) {
            if (pending && c.End + 1 == at && c.Old == oldPair && c.New == newPair) {
                c.End = end;
            } else {
                if (pending) change(c);
                c = RangeChange{at, end, oldPair, newPair, i, j};
                pending = true;
            }
        }
        if (FOld.Spans[i].End == end) ++i;
        if (FNew.Spans[j].End == end) ++j;
        at = end + 1;
    }
    if (pending) change(c);
}

}  // namespace cli
