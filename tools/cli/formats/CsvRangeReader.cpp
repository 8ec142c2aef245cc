/*
 * Reads start_ip,end_ip,region,org rows into records. Both addresses are parsed and checked for
 * order before the range and texts go to RecordCollector.
 */
#include "CsvRangeReader.h"

#include "AddressText.h"
#include "CsvTable.h"

namespace cli {

RecordLines ReadCsvRanges(std::string_view input, Encoding encoding, GbkText& gbk) {
    CsvTable table(input, encoding, {"start_ip", "end_ip", "region", "org"});
    RecordCollector records(encoding, gbk, false);
    // A first row whose first field is no address is taken as the heading.
    const auto isAddress = [](std::string_view field) { return ParseDumpAddress(field).has_value(); };
    CsvRow row;
    while (table.Next(row, isAddress)) {
        uint32_t ends[2];
        for (std::size_t c = 0; c < 2; ++c) {
            const auto address = ParseDumpAddress(row.Fields[c]);
            if (!address)
                throw LineError(row.Line, table.Name(c) + ": " + Quoted(row.Fields[c]) +
                                              " is not a dotted IPv4 address (four decimal numbers 0..255 "
                                              "without leading zeros)");
            ends[c] = *address;
        }
        if (ends[1] < ends[0])
            throw LineError(row.Line, "the range ends (" + row.Fields[1] + ") before it starts (" + row.Fields[0] + ")");
        // The column labels passed here name the text columns for RecordCollector's messages.
        records.Add(row.Line, ends[0], ends[1], row.Fields[2], row.Fields[3], "region (column 3)", "org (column 4)");
    }
    return records.Take();
}

}  // namespace cli
