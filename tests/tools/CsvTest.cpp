// CSV fields as export writes them read back as make reads them: one set of
// rules for both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Csv.h"
#include "LineError.h"

namespace {

using cli::CsvReader;
using cli::CsvRow;
using Fields = std::vector<std::string>;

// One row object is reused, and each row is copied out until Next reports there are no more.
std::vector<CsvRow> ReadAll(const std::string& text) {
    CsvReader reader(text);
    std::vector<CsvRow> rows;
    for (CsvRow row; reader.Next(row);) rows.push_back(row);
    return rows;
}

TEST(CsvTest, WrittenFieldsReadBackWithTheirLines) {
    const std::vector<Fields> rows = {
        {"plain", "", "a,b"},
        {"say \"hi\"", "\"", "two\nlines"},
        {"cr\r\nlf", ",", "\xD6\xD0\xB9\xFA"},  // GBK bytes pass as they are
        {""},
        {"last"},
    };
    // The same rows are written once with LF endings and once with CRLF, and both must read back
    // the same.
    for (const std::string end : {"\n", "\r\n"}) {
        std::string text;
        for (const Fields& fields : rows) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0) text.push_back(',');
                cli::AppendCsvField(text, fields[i]);
            }
            text += end;
        }
        // The two extra line ends make blank lines at the end, and these must give no rows; the
        // row of one empty field must still come back as a row rather than be dropped as blank.
        const std::vector<CsvRow> read = ReadAll(text + end + end);  // blank lines at the end
        ASSERT_EQ(read.size(), rows.size());
        const std::vector<std::size_t> lines = {1, 2, 4, 6, 7};  // after quoted line breaks
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(read[r].Fields, rows[r]) << r;
            EXPECT_EQ(read[r].Line, lines[r]) << r;
        }
    }
}

// Spaces around unquoted fields are kept, four quotes make a quoted field holding one quote, and
// "y" is read although no line end follows it.
TEST(CsvTest, UnquotedFieldsKeepWhatTheyHoldAndTheLastLineNeedsNoEnd) {
    const std::vector<CsvRow> read = ReadAll(" a , b\r\n\"\"\"\",x\r\ny");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Fields, (Fields{" a ", " b"}));
    EXPECT_EQ(read[1].Fields, (Fields{"\"", "x"}));
    EXPECT_EQ(read[2].Fields, (Fields{"y"}));
    // Text holding only line ends gives no rows at all.
    EXPECT_TRUE(ReadAll("\r\n\n").empty());
}

TEST(CsvTest, MisplacedQuotesNameTheirLineAndColumn) {
    struct Bad {
        std::string Text;
        std::size_t Line;
        const char* Says;
    };
    for (const Bad& bad : {Bad{"a\n\"b\nc,d\n", 2, "column 1: the quote that opens the field is never closed"},
                           Bad{"a,\"b\"c\n", 1, "column 2: text after the closing quote"},
                           Bad{"a,\"b\nc\"d\n", 2, "column 2: text after the closing quote"},
                           Bad{"a,b\"c\n", 1, "column 2: a quote inside a field that does not begin with one"}}) {
        try {
            ReadAll(bad.Text);
            // This is reached only if reading did not throw.
            ADD_FAILURE() << bad.Text;
        } catch (const cli::LineError& e) {
            EXPECT_EQ(e.Line, bad.Line) << bad.Text;
            EXPECT_EQ(std::string(e.what()).rfind(bad.Says, 0), 0u) << e.what();
        }
    }
}

}  // namespace
