/*
 * Splits CSV text into rows by moving one index, FAt, through the whole input. Next calls
 * ReadField once for each field until no comma follows, then steps over the row's LF or CR LF.
 * FLine counts the line breaks passed, including those inside quoted fields, so that errors name
 * the right line.
 */
#include "Csv.h"

#include "LineError.h"

namespace cli {
namespace {

std::string ColumnName(std::size_t column) { return "column " + std::to_string(column) + ": "; }

}  // namespace

bool CsvReader::Next(CsvRow& row) {
    // Input that holds only CR and LF from here on counts as the end, so trailing blank lines give
    // no row. A blank line with more data after it still gives a row of one empty field.
    if (FInput.find_first_not_of("\r\n", FAt) == std::string_view::npos) return false;
    row.Line = FLine;
    std::size_t used = 0;
    bool more = true;
    while (more) {
        if (row.Fields.size() <= used) row.Fields.emplace_back();
        more = ReadField(row.Fields[used], used + 1, row.Line);
        ++used;
    }
    row.Fields.resize(used);
    // The row's end: LF, CR LF, or the end of the input.
    if (FAt < FInput.size() && FInput[FAt] == '\r') ++FAt;
    if (FAt < FInput.size()) {
        ++FAt;  // LF
        ++FLine;
    }
    return true;
}

bool CsvReader::ReadField(std::string& field, std::size_t column, std::size_t rowLine) {
    field.clear();
    if (FAt < FInput.size() && FInput[FAt] == '"') {
        const std::size_t openedOn = FLine;
        ++FAt;
        for (;;) {
            const std::size_t quote = FInput.find('"', FAt);
            if (quote == std::string_view::npos)
                throw LineError(openedOn, ColumnName(column) + "the quote that opens the field is never closed");
            const std::string_view part = FInput.substr(FAt, quote - FAt);
            for (const char c : part) FLine += c == '\n';
            field += part;
            FAt = quote + 1;
            if (FAt < FInput.size() && FInput[FAt] == '"') {
                field.push_back('"');
                ++FAt;
                continue;
            }
            break;
        }
        // After the closing quote only a row end or a comma may follow. A lone CR counts as an end
        // only at the very end of the input.
        if (FAt == FInput.size() || FInput[FAt] == '\n' ||
            (FInput[FAt] == '\r' && FAt + 1 < FInput.size() && FInput[FAt + 1] == '\n') ||
            (FInput[FAt] == '\r' && FAt + 1 == FInput.size()))
            return false;
        if (FInput[FAt] == ',') {
            ++FAt;
            return true;
        }
        throw LineError(FLine, ColumnName(column) +
                                   "text after the closing quote (a quote inside a quoted field is written twice)");
    }
    const std::size_t stop = FInput.find_first_of(",\n\"", FAt);
    std::size_t end = stop == std::string_view::npos ? FInput.size() : stop;
    if (end < FInput.size() && FInput[end] == '"')
        throw LineError(rowLine, ColumnName(column) +
                                     "a quote inside a field that does not begin with one (quote the whole field "
                                     "and write the quote twice)");
    const bool comma = end < FInput.size() && FInput[end] == ',';
    std::size_t textEnd = end;
    // Drops the CR of a CR LF ending. A CR before a comma stays in the field.
    if (!comma && textEnd > FAt && FInput[textEnd - 1] == '\r') --textEnd;  // of CR LF
    field.assign(FInput.substr(FAt, textEnd - FAt));
    // At a row end FAt stays on the CR or LF, for Next to step over.
    FAt = comma ? end + 1 : textEnd;
    return comma;
}

}  // namespace cli
