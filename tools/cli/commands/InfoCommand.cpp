// norrith info: a summary of what a database holds.
#include <algorithm>
#include <cinttypes>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Database.h"
#include "DistinctTexts.h"
#include "texts/GbkCodec.h"
#include "Json.h"
#include "JsonRecordWriter.h"
#include "TextRenderer.h"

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

struct Summary {
    uint64_t Covered = 0;
    bool AscendingAndDisjoint = true;
    DistinctTextCounts Distinct;
};

void PrintText(const Database& db, const Summary& s, Encoding encoding, std::FILE* out) {
    const double percent = 100.0 * static_cast<double>(s.Covered) / 4294967296.0;
    std::fprintf(out, "file: %s\n", db.Path().c_str());
    std::fprintf(out, "file size: %" PRIu64 " bytes\n", db.FileSize());
    std::fprintf(out, "records: %" PRIu32 "\n", db.Count());
    std::fprintf(out, "ranges ascending and disjoint: %s\n", s.AscendingAndDisjoint ? "yes" : "no");
    std::fprintf(out, "addresses covered: %" PRIu64 " of 4294967296 (%.2f%%)\n", s.Covered, percent);
    std::fprintf(out, "distinct texts: %zu (Region %zu, Org %zu)\n", s.Distinct.All, s.Distinct.Region,
                 s.Distinct.Org);
    // Its texts name the release of the file.
    std::string last = "last record: ";
    AppendShownRecord(last, db.Record(db.Count()), encoding);
    std::fprintf(out, "%s\n", last.c_str());
}

void PrintJson(const Database& db, const Summary& s, std::FILE* out) {
    std::string json = "{";
    JsonRecordWriter records(Encoding::Gbk);
    // A file name need not be UTF-8; one that is not is read as GBK, as the
    // texts are, so that the JSON stays UTF-8.
    if (norrith::IsValidUtf8(db.Path().data(), db.Path().size())) {
        AppendJsonName(json, "file");
        AppendJsonString(json, db.Path());
    } else {
        records.AppendText(json, "file", db.Path().c_str());
    }
    const auto number = [&](const char* name, uint64_t value) {
        AppendJsonName(json, name);
        json += std::to_string(value);
    };
    number("file_size", db.FileSize());
    number("records", db.Count());
    AppendJsonName(json, "ranges_ascending_and_disjoint");
    json += s.AscendingAndDisjoint ? "true" : "false";
    number("addresses_covered", s.Covered);
    number("address_space", uint64_t{1} << 32);
    number("distinct_texts", s.Distinct.All);
    number("distinct_region_texts", s.Distinct.Region);
    number("distinct_org_texts", s.Distinct.Org);
    AppendJsonName(json, "last_record");
    records.AppendRecord(json, db.Record(db.Count()));
    json += "}\n";
    std::fputs(json.c_str(), out);
}

}  // namespace

int RunInfo(const CommandLine& line, const Streams& io) {
    // A GBK handle opens fastest: of its texts, only the last record's are
    // shown, converted as they are.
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
    Summary summary;
    summary.AscendingAndDisjoint = ascendingAndDisjoint;
    summary.Covered = CoveredAddresses(std::move(ranges), ascendingAndDisjoint);
    summary.Distinct = CountDistinctTexts(regions, orgs);
    if (line.Format == DataFormat::Json)
        PrintJson(db, summary, io.Out);
    else
        PrintText(db, summary, line.TextEncoding, io.Out);
    if (std::fflush(io.Out) != 0) throw CommandError("cannot write the output");
    return 0;
}

}  // namespace cli
