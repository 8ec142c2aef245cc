// norrith diff: the address ranges whose texts differ between two databases.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "AddressMap.h"
#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "DistinctTexts.h"
#include "LineWriter.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// One database as lookup answers it: the spans of the whole address space,
// each with the texts of its record, known by where they lie in the open
// handle.
struct Answers {
    Answers(const Database& database, TextNumbers& texts) : Db(database), Spans(AnsweringRecords(database)) {
        Places.reserve(Spans.size());
        const uint32_t empty = texts.Place("");
        for (const AddressSpan& span : Spans) {
            if (span.Record == 0) {
                Places.push_back({empty, empty});
            } else {
                const norrith_record r = Db.Record(span.Record);
                Places.push_back({texts.Place(r.region), texts.Place(r.org)});
            }
        }
    }

    const Database& Db;
    std::vector<AddressSpan> Spans;
    std::vector<std::pair<uint32_t, uint32_t>> Places;  // of each span's Region and Org
    std::vector<uint32_t> Pairs;  // of each span: equal numbers for equal texts, in either database
};

// Numbers the pairs of texts of both databases' spans by content.
void NumberPairs(Answers& old, Answers& now, TextNumbers& texts) {
    texts.Number();
    std::unordered_map<uint64_t, uint32_t> pairs;
    for (Answers* a : {&old, &now}) {
        a->Pairs.reserve(a->Places.size());
        for (const auto& [region, org] : a->Places) {
            const uint64_t key = uint64_t{texts.Of(region)} << 32 | texts.Of(org);
            a->Pairs.push_back(pairs.emplace(key, static_cast<uint32_t>(pairs.size())).first->second);
        }
    }
}

// A range of addresses whose old texts are one pair and new texts another.
struct Change {
    uint64_t Start;
    uint64_t End;
    uint32_t Old, New;             // pairs
    std::size_t OldSpan, NewSpan;  // spans that hold them, for the texts and the record to name
};

class ChangeWriter {
public:
    ChangeWriter(const CommandLine& line, const Answers& old, const Answers& now, const TextNumbers& texts,
                 std::FILE* stream)
        : FSummary(line.Summary),
          FEncoding(line.TextEncoding),
          FOld(old),
          FNew(now),
          FPlaces(texts),
          FTexts(line.TextEncoding),
          FOut(stream) {}

    void Add(const Change& c) {
        ++FRanges;
        FAddresses += c.End - c.Start + 1;
        if (FSummary) return;
        std::string& line = FOut.Buffer();
        AppendAddress(line, static_cast<uint32_t>(c.Start));
        line.push_back('\t');
        AppendAddress(line, static_cast<uint32_t>(c.End));
        AppendTexts(FOld, c.OldSpan);
        AppendTexts(FNew, c.NewSpan);
        FOut.LineDone();
    }

    uint64_t Ranges() const { return FRanges; }

    void Finish() {
        if (FSummary) {
            // Their texts name the releases compared.
            for (const auto& [name, answers] : {std::pair{"old", &FOld}, std::pair{"new", &FNew}}) {
                FOut.Buffer() += std::string(name) + " last record: ";
                AppendShownRecord(FOut.Buffer(), answers->Db.Record(answers->Db.Count()), FEncoding);
                FOut.LineDone();
            }
            FOut.Buffer() += "changed ranges: " + std::to_string(FRanges);
            FOut.LineDone();
            FOut.Buffer() += "changed addresses: " + std::to_string(FAddresses);
            FOut.LineDone();
        }
        FOut.Flush();
    }

private:
    void AppendTexts(const Answers& from, std::size_t span) {
        for (const uint32_t place : {from.Places[span].first, from.Places[span].second}) {
            FOut.Buffer().push_back('\t');
            if (const char* problem = FTexts.AppendExactFromGbk(FOut.Buffer(), FPlaces.Text(place))) {
                // The lines before it are whole; this one would not be.
                FOut.Buffer().erase(FOut.Buffer().rfind('\n') + 1);
                FOut.Flush();
                throw CommandError(from.Db.Path() + ": record " + std::to_string(from.Spans[span].Record) + ": " +
                                   problem);
            }
        }
    }

    bool FSummary;
    Encoding FEncoding;
    const Answers& FOld;
    const Answers& FNew;
    const TextNumbers& FPlaces;
    TextRenderer FTexts;
    LineWriter FOut;
    uint64_t FRanges = 0;
    uint64_t FAddresses = 0;
};

}  // namespace

int RunDiff(const CommandLine& line, const Streams& io) {
    // Both open at once, in GBK: texts are compared where they lie in the
    // files, and only those shown are converted.
    const Database oldDb(line.Args[0], Encoding::Gbk);
    const Database newDb(line.Args[1], Encoding::Gbk);
    TextNumbers texts;
    Answers old(oldDb, texts);
    Answers now(newDb, texts);
    NumberPairs(old, now, texts);
    ChangeWriter changes(line, old, now, texts, io.Out);

    // Both span lists tile the address space: walk them side by side, one
    // piece for each stretch between the boundaries of either.
    std::optional<Change> pending;
    std::size_t i = 0, j = 0;
    for (uint64_t at = 0; at < (uint64_t{1} << 32);) {
        const uint64_t end = std::min(old.Spans[i].End, now.Spans[j].End);
        const uint32_t oldPair = old.Pairs[i], newPair = now.Pairs[j];
        if (oldPair != newPair) {
            if (pending && pending->End + 1 == at && pending->Old == oldPair && pending->New == newPair) {
                pending->End = end;
            } else {
                if (pending) changes.Add(*pending);
                pending = Change{at, end, oldPair, newPair, i, j};
            }
        }
        if (old.Spans[i].End == end) ++i;
        if (now.Spans[j].End == end) ++j;
        at = end + 1;
    }
    if (pending) changes.Add(*pending);
    changes.Finish();
    return changes.Ranges() == 0 ? 0 : 1;
}

}  // namespace cli
