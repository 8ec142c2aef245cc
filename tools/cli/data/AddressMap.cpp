#include "AddressMap.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "Database.h"

namespace cli {
namespace {

// Records whose ranges ascend without overlapping, as ordered files hold
// them, answer each for its own range: one pass, in record order. False,
// with `spans` of no meaning, at the first record that breaks the order.
bool AnswerInOrder(const Database& db, std::vector<AddressSpan>& spans) {
    spans.reserve(2 * static_cast<std::size_t>(db.Count()) + 1);
    uint64_t at = 0;  // the first address no span holds yet
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        const norrith_record r = db.Record(i);
        if (r.first > r.last) continue;  // such a range holds nothing
        if (r.first < at) return false;
        if (r.first > at) spans.push_back({static_cast<uint32_t>(at), r.first - 1, 0});
        spans.push_back({r.first, r.last, i});
        at = uint64_t{r.last} + 1;
    }
    if (at < (uint64_t{1} << 32)) spans.push_back({static_cast<uint32_t>(at), 0xFFFFFFFFu, 0});
    return true;
}

}  // namespace

std::vector<AddressSpan> AnsweringRecords(const Database& db) {
    if (std::vector<AddressSpan> spans; AnswerInOrder(db, spans)) return spans;
    struct Boundary {
        uint64_t At;  // the first address on its far side; 2^32 past the end
        uint32_t Record;
        bool Opens;
    };
    std::vector<Boundary> boundaries;
    boundaries.reserve(2 * static_cast<std::size_t>(db.Count()));
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        const norrith_record r = db.Record(i);
        if (r.first > r.last) continue;  // such a range holds nothing
        boundaries.push_back({r.first, i, true});
        boundaries.push_back({uint64_t{r.last} + 1, i, false});
    }
    // Ordered files come sorted already, which the sort notices quickly.
    std::sort(boundaries.begin(), boundaries.end(),
              [](const Boundary& a, const Boundary& b) { return a.At < b.At; });

    // The records that hold the addresses at the sweep, the lowest number on
    // top; a record that has ended is dropped only once it comes to the top.
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> holding;
    std::vector<bool> ended(static_cast<std::size_t>(db.Count()) + 1, false);
    std::vector<AddressSpan> spans;
    uint64_t at = 0;
    const auto answerUpTo = [&](uint64_t next) {
        if (next <= at) return;
        while (!holding.empty() && ended[static_cast<std::size_t>(holding.top())]) holding.pop();
        const uint32_t record = holding.empty() ? 0 : holding.top();
        if (!spans.empty() && spans.back().Record == record)
            spans.back().End = static_cast<uint32_t>(next - 1);
        else
            spans.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(next - 1), record});
        at = next;
    };
    for (const Boundary& b : boundaries) {
        answerUpTo(b.At);
        if (b.Opens)
            holding.push(b.Record);
        else
            ended[static_cast<std::size_t>(b.Record)] = true;
    }
    answerUpTo(uint64_t{1} << 32);
    return spans;
}

}  // namespace cli
