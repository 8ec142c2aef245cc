// CSV as RFC 4180 has it and spreadsheets write it, for reading and writing
// both: fields joined by commas, quoted in double quotes where they hold a
// comma, a quote or a line break, a quote inside written twice; records end
// with LF or CR LF; a UTF-8 file may begin with a byte order mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Appends `field`, in double quotes with its quotes doubled when it holds a
// comma, a quote or a line break, as it is otherwise.
inline void AppendCsvField(std::string& out, std::string_view field) {
    bool plain = true;
    for (const char c : field) plain &= c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out += field;
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

struct CsvRow {
    std::size_t Line = 0;             // the line the row begins on, from 1
    std::vector<std::string> Fields;  // unquoted
};

// Reads the rows of CSV text one by one. Blank lines at the end are no
// rows; a byte order mark is the caller's to take off. Reads bytes, so that
// GBK text reads as well as UTF-8: no GBK byte pair holds a comma, a quote,
// CR or LF. Throws LineError for a quote that is never closed or that
// stands where RFC 4180 has none.
class CsvReader {
public:
    explicit CsvReader(std::string_view input) : FInput(input) {}

    // The next row into `row`, reusing its strings; false at the end.
    bool Next(CsvRow& row);

private:
    // Reads one field from FAt into `field`; true when a comma follows.
    bool ReadField(std::string& field, std::size_t column, std::size_t rowLine);

    std::string_view FInput;
    std::size_t FAt = 0;
    std::size_t FLine = 1;
};

}  // namespace cli
