/*
 * Does the work behind CsvTable. The input loses a UTF-8 byte order mark before CsvReader sees it,
 * and Name labels columns for messages. CheckHeading and CheckWidth, called from Next, turn a
 * heading that names other columns, or a row of the wrong width, into a LineError.
 */
#include "CsvTable.h"

#include "LineError.h"
#include "TypedText.h"

namespace cli {
namespace {

std::string_view WithoutBom(std::string_view input, Encoding encoding) {
    // Only a UTF-8 input is stripped; in any other encoding those bytes stay and reach the reader.
    if (encoding == Encoding::Utf8 && input.substr(0, kUtf8Bom.size()) == kUtf8Bom) input.remove_prefix(kUtf8Bom.size());
    return input;
}

std::string Joined(const std::vector<std::string_view>& names, std::string_view separator) {
    std::string joined;
    for (const std::string_view name : names) {
        // The separator goes only between names: {"a", "b"} with ", " gives "a, b".
        if (!joined.empty()) joined += separator;
        joined += name;
    }
    return joined;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z is folded, by adding 32, so 'N' matches 'n'. Every other byte,
        // including GBK bytes, must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

CsvTable::CsvTable(std::string_view input, Encoding encoding, std::vector<std::string_view> columns)
    : FReader(WithoutBom(input, encoding)), FColumns(std::move(columns)) {}

std::string CsvTable::Name(std::size_t column) const {
    // Columns count from 0 in code and from 1 in the text: Name(2) of the range table gives
    // "region (column 3)".
    return std::string(FColumns[column]) + " (column " + std::to_string(column + 1) + ")";
}

void CsvTable::CheckHeading(const CsvRow& row) const {
    const std::string expected = Joined(FColumns, ",");
    // The widths must match first; the loop then stops at the first name that differs.
    bool same = row.Fields.size() == FColumns.size();
    // Spreadsheets may pad or capitalise a heading; its names are what count.
    for (std::size_t i = 0; same && i < FColumns.size(); ++i)
        same = SameNameIgnoringCase(address_text::TrimTyped(row.Fields[i]), FColumns[i]);
    if (same) return;
    // The found heading is cut to 80 bytes in the message. The message also allows that the row
    // was data whose first field did not parse.
    const std::string found = Joined(std::vector<std::string_view>(row.Fields.begin(), row.Fields.end()), ",");
    throw LineError(row.Line, "the heading must name the columns " + expected + ", found '" +
                                  found.substr(0, 80) + "' (or the first field is not an address)");
}

void CsvTable::CheckWidth(const CsvRow& row) const {
    const std::size_t n = row.Fields.size();
    if (n == FColumns.size()) return;
    const std::string expected = Joined(FColumns, ", ");
    // A row of a single empty field gets a message of its own as a blank line.
    if (n == 1 && row.Fields[0].empty())
        throw LineError(row.Line, "a blank line among the records (expected " + expected + ")");
    throw LineError(row.Line, std::string(n < FColumns.size() ? "a field missing" : "a field too many") + ": found " +
                                  std::to_string(n) + " fields, expected " + std::to_string(FColumns.size()) + " (" +
                                  expected + ")");
}

}  // namespace cli
