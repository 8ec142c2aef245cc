// norrith info: a summary of what a database holds.
#include <algorithm>
#include <cinttypes>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Database.h"
#include "DistinctTexts.h"

namespace cli {
namespace {

using Range = std::pair<uint32_t, uint32_t>;  // start, end

// Addresses held by at least one range; ranges whose end lies before their
// start hold none. `ranges` in record order.
uint64_t CoveredAddresses(std::vector<Range> ranges, bool ascendingAndDisjoint) {
    std::erase_if(ranges, [](const Range& r) { return r.first > r.second; });
    if (!ascendingAndDisjoint) std::sort(ranges.begin(), ranges.end());

    uint64_t covered = 0;
    uint64_t next = 0;  // first address not yet counted
    for (const auto& [start, end] : ranges) {
        const uint64_t from = std::max<uint64_t>(start, next);
        if (from <= end) covered += end - from + 1;
        next = std::max<uint64_t>(next, uint64_t{end} + 1);
    }
    return covered;
}

}  // namespace

int RunInfo(const CommandLine& line, const Streams& io) {
    // No text is shown: GBK, as in the file, needs no conversion.
    const Database db(line.Args[0], Encoding::Gbk);
    // Texts stay in place in the handle: known by address while the records
    // are read, compared by content after.
    std::unordered_set<const char*> regions, orgs;
    std::vector<Range> ranges;
    ranges.reserve(db.Count());
    bool ascendingAndDisjoint = true;
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        const norrith_record r = db.Record(i);
        if (r.last < r.first || (!ranges.empty() && r.first <= ranges.back().second)) ascendingAndDisjoint = false;
        ranges.emplace_back(r.first, r.last);
        if (*r.region != '\0') regions.insert(r.region);
        if (*r.org != '\0') orgs.insert(r.org);
    }
    const uint64_t covered = CoveredAddresses(std::move(ranges), ascendingAndDisjoint);
    const double percent = 100.0 * static_cast<double>(covered) / 4294967296.0;

    std::fprintf(io.Out, "file: %s\n", db.Path().c_str());
    std::fprintf(io.Out, "file size: %" PRIu64 " bytes\n", db.FileSize());
    std::fprintf(io.Out, "records: %" PRIu32 "\n", db.Count());
    std::fprintf(io.Out, "ranges ascending and disjoint: %s\n", ascendingAndDisjoint ? "yes" : "no");
    std::fprintf(io.Out, "addresses covered: %" PRIu64 " of 4294967296 (%.2f%%)\n", covered, percent);
    const DistinctTextCounts distinct = CountDistinctTexts(regions, orgs);
    std::fprintf(io.Out, "distinct texts: %zu (Region %zu, Org %zu)\n", distinct.All, distinct.Region,
                 distinct.Org);
    if (std::fflush(io.Out) != 0) throw CommandError("cannot write the output");
    return 0;
}

}  // namespace cli
