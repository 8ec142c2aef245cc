// norrith search: every record whose texts match, by the program's rules.
#include "Commands.h"
#include "Database.h"
#include "GbkText.h"
#include "LineWriter.h"
#include "TextRenderer.h"
#include "TypedText.h"

namespace cli {
namespace {

// --both selects both fields, otherwise --org selects Org alone, otherwise Region is searched;
// --exact and --ignore-case add their bits.
uint8_t SearchMode(const CommandLine& line) {
    uint8_t mode = line.Both ? (smRegion | smOrg) : line.Org ? smOrg : smRegion;
    if (line.Exact) mode |= smExact;
    if (line.IgnoreCase) mode |= smIgnoreCase;
    return mode;
}

// The pattern as the library compares it: trimmed as the program trims the
// typed text, then in GBK.
std::string Pattern(const CommandLine& line, GbkText& gbk) {
    const std::string_view text = TrimTyped(line.Args[1]);
    if (text.empty()) throw CommandError("the search text is empty");
    // With --encoding gbk, the typed bytes are used as typed.
    if (line.TextEncoding == Encoding::Gbk) return std::string(text);
    auto pattern = gbk.ToGbk(text);
    if (!pattern) throw CommandError("the search text is not UTF-8 or holds a character GBK cannot encode");
    return *pattern;
}

}  // namespace

int RunSearch(const CommandLine& line, const Streams& io) {
    GbkText gbk;
    // The pattern is built before the database is opened, so an empty or unencodable search text
    // is reported without reading the file.
    const std::string pattern = Pattern(line, gbk);
    const uint8_t mode = SearchMode(line);
    const Database db(line.Args[0]);
    TextRenderer texts(line.TextEncoding, gbk);
    LineWriter out(io.Out);

    bool found = false;
    int32_t start = 1;
    while (start <= db.Count()) {
        // Each match's Index + 1 becomes the next start. The loop ends when there is no match or
        // when the match is the last record.
        const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), mode);
        if (r == nullptr) break;
        found = true;
        std::string& buffer = out.Buffer();
        // Each line is the record's index, a TAB, then the shown record.
        buffer += std::to_string(r->Index);
        buffer.push_back('\t');
        AppendShownRecord(buffer, *r, texts);
        out.LineDone();
        if (r->Index >= db.Count()) break;
        start = r->Index + 1;
    }
    out.Flush();
    // Exit status is 1 when nothing matched, after the empty output is flushed.
    if (found) return 0;
    std::fprintf(io.Err, "norrith: %s: no record matches '%s'\n", db.Path().c_str(), line.Args[1].c_str());
    return 1;
}

}  // namespace cli
