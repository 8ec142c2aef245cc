// norrith diff: the address ranges whose texts differ between two databases.
#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "LineWriter.h"
#include "RangeDiff.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// Writes one line per changed range: start, end, then the old and the new Region and Org texts.
// With --summary it only counts. It keeps references into the RangeDiff, so it must not outlive
// it.
class ChangeWriter {
public:
    ChangeWriter(const CommandLine& line, const RangeDiff& diff, std::FILE* stream)
        : FSummary(line.Summary),
          FEncoding(line.TextEncoding),
          FOld(diff.Old()),
          FNew(diff.New()),
          FPlaces(diff.Texts()),
          FTexts(line.TextEncoding),
          FOut(stream) {}

    void Add(const RangeChange& c) {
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

    // With --summary the totals are known only here, once every change has been added; otherwise
    // only the flush is left.
    void Finish() {
        if (FSummary) {
            // Their texts name the releases compared.
            for (const auto& [name, answers] : {std::pair{"old", &FOld}, std::pair{"new", &FNew}}) {
                FOut.Buffer() += std::string(name) + " last record: ";
                // Records are numbered from 1, so Record(Count()) is the last one.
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
    void AppendTexts(const DiffSide& from, std::size_t span) {
        // Each side gives two text numbers, the pair's first and then its second, each written
        // after a TAB.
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
    const DiffSide& FOld;
    const DiffSide& FNew;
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
    const RangeDiff diff(oldDb, newDb);
    ChangeWriter changes(line, diff, io.Out);
    diff.ForEachChange([&changes](const RangeChange& c) { changes.Add(c); });
    changes.Finish();
    // Returns 1 when any range changed, as diff's help promises. An error is thrown instead, which
    // leaves its status to the caller.
    return changes.Ranges() == 0 ? 0 : 1;
}

}  // namespace cli
