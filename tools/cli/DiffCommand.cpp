// norrith diff: the address ranges whose texts differ between two databases.
#include <algorithm>
#include <optional>

#include "AddressMap.h"
#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "GbkText.h"
#include "LineWriter.h"
#include "LocationTable.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// One database as lookup answers it: the spans of the whole address space,
// each with the texts of its record. The library holds one database at a
// time, so the texts are kept in the shared table.
struct Answers {
    std::string Path;
    std::vector<AddressSpan> Spans;
    std::vector<uint32_t> Pairs;  // the texts of each span
};

Answers ReadAnswers(const std::string& path, LocationTable& table) {
    const Database db(path);
    table.ForgetAddresses();
    Answers answers{path, AnsweringRecords(db), {}};
    answers.Pairs.reserve(answers.Spans.size());
    for (const AddressSpan& span : answers.Spans) {
        if (span.Record == 0) {
            answers.Pairs.push_back(LocationTable::kEmptyPair);
            continue;
        }
        const TIPInfoRec* r = db.Record(span.Record);
        if (r == nullptr) throw CommandError(path + ": record " + std::to_string(span.Record) + " cannot be read");
        try {
            answers.Pairs.push_back(table.Add(r->Region, r->Org));
        } catch (const TextsTooLarge& e) {
            throw CommandError(path + ": " + e.what() + ", more than diff keeps");
        }
    }
    return answers;
}

// A range of addresses whose old texts are one pair and new texts another.
struct Change {
    uint64_t Start;
    uint64_t End;
    uint32_t Old, New;              // pairs
    int32_t OldRecord, NewRecord;  // records that hold them, to name in a message
};

class ChangeWriter {
public:
    ChangeWriter(const CommandLine& line, const Answers& old, const Answers& now, const LocationTable& table,
                 GbkText& gbk, std::FILE* stream)
        : FSummary(line.Summary), FOld(old), FNew(now), FTable(table), FTexts(line.TextEncoding, gbk), FOut(stream) {}

    void Add(const Change& c) {
        ++FRanges;
        FAddresses += c.End - c.Start + 1;
        if (FSummary) return;
        std::string& line = FOut.Buffer();
        AppendAddress(line, static_cast<uint32_t>(c.Start));
        line.push_back('\t');
        AppendAddress(line, static_cast<uint32_t>(c.End));
        AppendTexts(FOld, c.Old, c.OldRecord);
        AppendTexts(FNew, c.New, c.NewRecord);
        FOut.LineDone();
    }

    uint64_t Ranges() const { return FRanges; }

    void Finish() {
        if (FSummary) {
            FOut.Buffer() += "changed ranges: " + std::to_string(FRanges);
            FOut.LineDone();
            FOut.Buffer() += "changed addresses: " + std::to_string(FAddresses);
            FOut.LineDone();
        }
        FOut.Flush();
    }

private:
    void AppendTexts(const Answers& from, uint32_t pair, int32_t record) {
        for (const uint32_t text : {FTable.RegionOf(pair), FTable.OrgOf(pair)}) {
            const std::string* shown = FTexts.Exact(FTable.Text(text).c_str(), FProblem);
            if (shown == nullptr) {
                // The lines before it are whole; this one would not be.
                FOut.Buffer().erase(FOut.Buffer().rfind('\n') + 1);
                FOut.Flush();
                throw CommandError(from.Path + ": record " + std::to_string(record) + ": " + FProblem);
            }
            FOut.Buffer().push_back('\t');
            FOut.Buffer() += *shown;
        }
    }

    bool FSummary;
    const Answers& FOld;
    const Answers& FNew;
    const LocationTable& FTable;
    TextRenderer FTexts;
    LineWriter FOut;
    std::string FProblem;
    uint64_t FRanges = 0;
    uint64_t FAddresses = 0;
};

}  // namespace

int RunDiff(const CommandLine& line, const Streams& io) {
    LocationTable table;
    const Answers old = ReadAnswers(line.Args[0], table);
    const Answers now = ReadAnswers(line.Args[1], table);
    GbkText gbk;
    ChangeWriter changes(line, old, now, table, gbk, io.Out);

    // Both span lists tile the address space: walk them side by side, one
    // piece for each stretch between the boundaries of either.
    std::optional<Change> pending;
    std::size_t i = 0, j = 0;
    for (uint64_t at = 0; at < (uint64_t{1} << 32);) {
        const AddressSpan& a = old.Spans[i];
        const AddressSpan& b = now.Spans[j];
        const uint64_t end = std::min(a.End, b.End);
        const uint32_t oldPair = old.Pairs[i], newPair = now.Pairs[j];
        if (oldPair != newPair) {
            if (pending && pending->End + 1 == at && pending->Old == oldPair && pending->New == newPair) {
                pending->End = end;
            } else {
                if (pending) changes.Add(*pending);
                pending = Change{at, end, oldPair, newPair, a.Record, b.Record};
            }
        }
        if (a.End == end) ++i;
        if (b.End == end) ++j;
        at = end + 1;
    }
    if (pending) changes.Add(*pending);
    changes.Finish();
    return changes.Ranges() == 0 ? 0 : 1;
}

}  // namespace cli
