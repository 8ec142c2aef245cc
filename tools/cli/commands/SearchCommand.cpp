// norrith search: every record whose texts match, by the program's rules.
#include "Commands.h"
#include "Database.h"
#include "GbkText.h"
#include "JsonRecordWriter.h"
#include "LineWriter.h"
#include "TextRenderer.h"
#include "TypedText.h"

namespace cli {
namespace {

unsigned SearchMode(const CommandLine& line) {
    unsigned mode = line.Both  ? (NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG)
                    : line.Org ? NORRITH_SEARCH_ORG
                               : NORRITH_SEARCH_REGION;
    if (line.Exact) mode |= NORRITH_SEARCH_EXACT;
    if (line.IgnoreCase) mode |= NORRITH_SEARCH_IGNORE_CASE;
    return mode;
}

// The pattern as the library compares it: trimmed as the program trims the
// typed text, then in GBK as a UTF-8 handle would encode it. One that GBK
// cannot hold would find nothing; it is refused instead, with the reason.
std::string Pattern(const CommandLine& line) {
    const std::string text(address_text::TrimTyped(line.Args[1]));
    if (text.empty()) throw CommandError("the search text is empty");
    if (line.TextEncoding == Encoding::Gbk) return text;
    auto pattern = SearchTextToGbk(text);
    if (!pattern) throw CommandError("the search text is not UTF-8 or holds a character GBK cannot encode");
    return *pattern;
}

}  // namespace

int RunSearch(const CommandLine& line, const Streams& io) {
    const std::string pattern = Pattern(line);
    const unsigned mode = SearchMode(line);
    // A GBK handle opens fastest; only the records found are converted.
    const Database db(line.Args[0], Encoding::Gbk);
    LineWriter out(io.Out);
    const bool json = line.Format == DataFormat::Json;
    JsonRecordWriter jsonRecords(Encoding::Gbk);

    bool found = false;
    norrith_record r;
    for (uint32_t start = 1; start <= db.Count();) {
        const uint32_t index = db.Search(start, pattern.c_str(), mode, r);
        if (index == 0) break;
        found = true;
        std::string& buffer = out.Buffer();
        if (json) {
            jsonRecords.AppendRecord(buffer, r);
        } else {
            buffer += std::to_string(index);
            buffer.push_back('\t');
            AppendShownRecord(buffer, r, line.TextEncoding);
        }
        out.LineDone();
        start = index + 1;
    }
    out.Flush();
    if (found) return 0;
    std::fprintf(io.Err, "norrith: %s: no record matches '%s'\n", db.Path().c_str(), line.Args[1].c_str());
    return 1;
}

}  // namespace cli
