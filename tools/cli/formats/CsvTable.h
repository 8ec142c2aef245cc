// The rows of a CSV file whose columns are fixed, as export writes them:
// an optional heading that must name those columns, then rows of exactly
// that many fields. What both CSV readers of make share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"
#include "Encoding.h"

namespace cli {

class CsvTable {
public:
    // `columns` as the heading names them. A UTF-8 input may begin with a
    // byte order mark.
    CsvTable(std::string_view input, Encoding encoding, std::vector<std::string_view> columns);

    // The next row of data into `row`; false at the end. Throws LineError
    // for a field too many or too few, and for a heading that names other
    // columns. A first row is a heading when `isData` finds its first field
    // is no data.
    template <typename IsData>
    bool Next(CsvRow& row, IsData&& isData) {
        if (!FReader.Next(row)) return false;
        if (row.Line == 1 && !row.Fields.empty() && !isData(row.Fields.front())) {
            CheckHeading(row);
            if (!FReader.Next(row)) return false;
        }
        CheckWidth(row);
        return true;
    }

    // "region (column 3)" for a message.
    std::string Name(std::size_t column) const;

private:
    void CheckHeading(const CsvRow& row) const;
    void CheckWidth(const CsvRow& row) const;

    CsvReader FReader;
    std::vector<std::string_view> FColumns;
};

}  // namespace cli
