/*
 * Reads dump lines into records, each line holding start, end, Region and Org joined by TABs and
 * ended by LF. Every line is split, its two addresses parsed and ordered, and the range and texts
 * passed to a RecordCollector. Lines are counted from 1 for messages.
 */
#include "DumpLineReader.h"

#include <vector>

#include "AddressText.h"

namespace cli {
namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    // Each TAB ends a field, so n TABs give n + 1 fields. "a\t\tb" gives three fields with an
    // empty middle one, and an empty line gives one empty field.
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

uint32_t ReadAddress(std::size_t lineNo, const char* which, std::string_view field) {
    const auto address = ParseDumpAddress(field);
    if (!address)
        throw LineError(lineNo, std::string("bad ") + which + " address " + Quoted(field) +
                                    " (four decimal numbers 0..255 without leading zeros, joined by dots)");
    return *address;
}

}  // namespace

RecordLines ReadDumpLines(std::string_view input, Encoding encoding, GbkText& gbk) {
    RecordCollector records(encoding, gbk, true);
    std::size_t lineNo = 0;
    // The loop stops once the input is used up, so a final LF adds no empty line. A blank line
    // between records is still read, and the field count rejects it.
    while (!input.empty()) {
        ++lineNo;
        const std::size_t lf = input.find('\n');
        const std::string_view line = input.substr(0, lf);
        // Without an LF the rest of the input is the last line, and all of it is consumed.
        input.remove_prefix(lf == std::string_view::npos ? input.size() : lf + 1);

        const auto fields = SplitTabs(line);
        if (fields.size() < 4)
            throw LineError(lineNo, "expected 4 fields separated by TABs (start, end, Region, Org), found " +
                                        std::to_string(fields.size()));
        // Fields are split only at TABs, so a fifth field can only come from a TAB inside a text.
        if (fields.size() > 4)
            throw LineError(lineNo, "a text contains a TAB (found " + std::to_string(fields.size()) +
                                        " fields, expected 4)");
        const uint32_t start = ReadAddress(lineNo, "start", fields[0]);
        const uint32_t end = ReadAddress(lineNo, "end", fields[1]);
        // Equal addresses pass: a line may cover a single address.
        if (end < start)
            throw LineError(lineNo, "the range ends (" + std::string(fields[1]) + ") before it starts (" +
                                        std::string(fields[0]) + ")");
        records.Add(lineNo, start, end, fields[2], fields[3]);
    }
    return records.Take();
}

}  // namespace cli
