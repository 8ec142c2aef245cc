/*
 * Builds the two sides that ForEachChange walks. Each DiffSide places its spans' texts in the
 * shared TextNumbers, and RangeDiff then gives every span one pair number, shared by both
 * databases, so spans compare by a single integer.
 */
#include "RangeDiff.h"

#include "FlatIndex.h"

namespace cli {

DiffSide::DiffSide(const Database& database, TextNumbers& texts) : Db(database), Spans(AnsweringRecords(database)) {
    Places.reserve(Spans.size());
    const uint32_t empty = texts.Place("");
    for (const AddressSpan& span : Spans) {
        // Record 0 is a span that no record answers. It gets the empty text twice, so it pairs
        // like a record whose Region and Org are both empty.
        if (span.Record == 0) {
            Places.push_back({empty, empty});
        } else {
            const norrith_record r = Db.Record(span.Record);
            Places.push_back({texts.Place(r.region), texts.Place(r.org)});
        }
    }
}

RangeDiff::RangeDiff(const Database& old, const Database& now) : FOld(old, FTexts), FNew(now, FTexts) {
    // Numbers the pairs of texts of both databases' spans by content.
    FTexts.Number();
    FlatIndex pairs;
    for (DiffSide* side : {&FOld, &FNew}) {
        side->Pairs.reserve(side->Places.size());
        for (const auto& [region, org] : side->Places) {
            const uint64_t key = uint64_t{FTexts.Of(region)} << 32 | FTexts.Of(org);
            // The region's content number fills the high 32 bits and the org's the low 32 bits:
            // region 3 and org 5 give key 0x0000000300000005. Size() before the insert is the next
            // free number, so pairs are numbered 0, 1, 2 as first seen, the old side first.
            side->Pairs.push_back(pairs.Insert(key, static_cast<uint32_t>(pairs.Size())).first);
        }
    }
}

uint64_t RangeDiff::CountChanges() const {
    uint64_t count = 0;
    ForEachChange([&count](const RangeChange&) { ++count; });
    return count;
}

}  // namespace cli
