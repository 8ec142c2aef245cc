// norrith make --format csv and --format cidr: what spreadsheets write is
// read, what export writes comes back, and every refusal names its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "ToolRunner.h"
#include "TestAddresses.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;
using Args = std::vector<std::string>;

using tooltest::Ip;

// Makes a database of `input` with `options` and dumps it.
std::string MadeAndDumped(const Workspace& w, const std::string& input, const Args& options) {
    // The input always goes to in.csv and the output to out.dat; the options follow the two paths.
    Args make{"make", w.Write("in.csv", input), w.Path("out.dat")};
    make.insert(make.end(), options.begin(), options.end());
    const ToolResult made = w.Run(make);
    EXPECT_EQ(made.Status, 0) << made.Err;
    // A successful make prints nothing on either stream.
    EXPECT_EQ(made.Out + made.Err, "");
    const ToolResult dumped = w.Run({"dump", w.Path("out.dat")});
    EXPECT_EQ(dumped.Status, 0) << dumped.Err;
    // The dump text is returned even when a step failed, since the EXPECTs above have already
    // reported it.
    return dumped.Out;
}

TEST(MakeFromCsvTest, ReadsWhatSpreadsheetsWrite) {
    Workspace w;
    // A byte order mark, CR LF, a heading in other case with blanks, quotes
    // doubled inside, a comma and a line break inside quotes, a quoted empty
    // field, blank lines at the end.
    const std::string csv =
        "\xEF\xBB\xBF" "Start_IP, end_ip ,REGION,org\r\n"
        "1.0.0.0,1.0.0.255,中国,\"电信, \"\"骨干\"\"\"\r\n"
        "1.0.1.0,1.0.1.0,\"\",\"two\r\nlines\"\r\n"
        "2.0.0.0,255.255.255.255,示例网络,2026年12月13日IP数据\r\n"
        "\r\n\r\n";
    Args make{"make", "--format", "csv", w.Write("in.csv", csv), w.Path("out.dat")};
    ASSERT_EQ(w.Run(make).Status, 0);
    // JSON dump shows the CR LF inside the Org escaped, which the TAB-separated dump could not
    // show faithfully.
    const ToolResult json = w.Run({"dump", "--format", "json", w.Path("out.dat")});
    // The mark and the heading give no record; doubled quotes become one quote (\" in JSON); the
    // quoted empty field gives an empty Region; the blank lines at the end add nothing.
    EXPECT_EQ(json.Out,
              "{\"index\":1,\"first\":\"1.0.0.0\",\"last\":\"1.0.0.255\",\"region\":\"中国\","
              "\"org\":\"电信, \\\"骨干\\\"\"}\n"
              "{\"index\":2,\"first\":\"1.0.1.0\",\"last\":\"1.0.1.0\",\"region\":\"\",\"org\":\"two\\r\\nlines\"}\n"
              "{\"index\":3,\"first\":\"2.0.0.0\",\"last\":\"255.255.255.255\",\"region\":\"示例网络\","
              "\"org\":\"2026年12月13日IP数据\"}\n");

    // No heading, LF ends, no final line end; GBK bytes with --encoding gbk.
    EXPECT_EQ(MadeAndDumped(w, "1.2.3.0,1.2.3.255,a,b\n4.0.0.0,4.0.0.0,c,d", {"--format", "csv"}),
              "1.2.3.0\t1.2.3.255\ta\tb\n4.0.0.0\t4.0.0.0\tc\td\n");
    // With --encoding gbk the fields are taken as GBK bytes; dump without that option writes
    // UTF-8, and the comma inside quotes stays part of the Org.
    EXPECT_EQ(MadeAndDumped(w, "1.2.3.4,1.2.3.4,\xD6\xD0\xB9\xFA,\"\xB5\xE7,\"\n", {"--format", "csv", "--encoding", "gbk"}),
              "1.2.3.4\t1.2.3.4\t中国\t电,\n");
}

TEST(MakeFromCsvTest, CidrBlocksBecomeOneRecordEach) {
    Workspace w;
    EXPECT_EQ(MadeAndDumped(w,
                            "network,region,org\n"
                            "0.0.0.0/1,前半,\n"
                            "128.0.0.0/25,\"a,b\",x\n"
                            "128.0.0.128/32,c,\n"
                            "255.255.255.255/32,末,\"\"\n",
                            {"--format", "cidr"}),
              "0.0.0.0\t127.255.255.255\t前半\t\n"
              "128.0.0.0\t128.0.0.127\ta,b\tx\n"
              "128.0.0.128\t128.0.0.128\tc\t\n"
              "255.255.255.255\t255.255.255.255\t末\t\n");
    // /0 covers all 2^32 addresses; this input has no heading, so the heading is optional here
    // too.
    EXPECT_EQ(MadeAndDumped(w, "0.0.0.0/0,全部,all\n", {"--format", "cidr"}), "0.0.0.0\t255.255.255.255\t全部\tall\n");
}

// Texts that CSV must quote, in GBK, and ranges that overlap nowhere.
std::vector<qqwry::WriterRecord> ExportedRecords() {
    return {
        {Ip(0, 0, 0, 0), Ip(0, 255, 255, 255), "\xB1\xA3\xC1\xF4", "a,b"},  // 保留
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 0), "", "\"quoted\""},
        {Ip(1, 0, 0, 1), Ip(1, 0, 2, 254), "x", ""},                       // several CIDR blocks
        {Ip(9, 0, 0, 0), Ip(9, 0, 0, 255), "", ""},
        {Ip(9, 0, 1, 0), Ip(9, 0, 1, 0), "line\nbreak", "tab\there"},        // dump cannot show these
        {Ip(10, 0, 0, 0), Ip(255, 255, 255, 255), "\xCA\xBE\xC0\xFD", "2026"},  // 示例
    };
}

TEST(MakeFromCsvTest, ExportsComeBackAsTheyWere) {
    Workspace w;
    auto records = ExportedRecords();
    const std::string original = w.Write("original.dat", qqwry::BuildDatabase(records));
    // Drops the record whose texts hold a line break and a TAB, leaving a file whose dump is
    // unambiguous.
    records.erase(records.begin() + 4);
    const std::string dumpable = w.Write("dumpable.dat", qqwry::BuildDatabase(records));

    // Each export is tried as UTF-8, with a byte order mark, and in GBK.
    for (const Args& options : {Args{}, Args{"--bom"}, Args{"--encoding", "gbk"}}) {
        SCOPED_TRACE(options.empty() ? "utf8" : options.back());
        for (const std::string format : {"csv", "cidr"}) {
            for (const std::string& db : {original, dumpable}) {
                Args exportArgs{"export", "--format", format, db, w.Path("out.csv")};
                exportArgs.insert(exportArgs.end(), options.begin(), options.end());
                ASSERT_EQ(w.Run(exportArgs).Status, 0);
                // The byte order mark only where asked for, before the heading.
                const std::string heading = format == "csv" ? "start_ip," : "network,";
                const std::string begins = (options == Args{"--bom"} ? "\xEF\xBB\xBF" : "") + heading;
                EXPECT_EQ(w.Read("out.csv").substr(0, begins.size()), begins);
                Args make{"make", "--format", format, w.Path("out.csv"), w.Path("again.dat")};
                // Only --encoding gbk is passed back to make; --bom is an export option, and make
                // reads the mark on its own.
                if (options.size() == 2) make.insert(make.end(), options.begin(), options.end());
                const ToolResult made = w.Run(make);
                ASSERT_EQ(made.Status, 0) << made.Err;
                // Every address answers as before, the texts with line
                // breaks and TABs included.
                const ToolResult diff = w.Run({"diff", db, w.Path("again.dat")});
                // diff exits with 0 only when every address answers alike in both files.
                EXPECT_EQ(diff.Status, 0) << format << "\n" << diff.Out << diff.Err;
            }
            if (format == "csv") {
                // From the file dump can show: the same records.
                EXPECT_EQ(w.Run({"dump", w.Path("again.dat")}).Out, w.Run({"dump", dumpable}).Out);
            }
        }
    }
}

// Name becomes the test's name; Line is the 1-based line the message must start with; Says is a
// part the message must contain.
struct CsvRefusal {
    const char* Name;
    const char* Format;
    std::string Input;
    int Line;
    const char* Says;
};

class MakeFromCsvRefusalTest : public testing::TestWithParam<CsvRefusal> {};

TEST_P(MakeFromCsvRefusalTest, NamesTheLineAndWritesNothing) {
    const CsvRefusal& r = GetParam();
    Workspace w;
    const std::string in = w.Write("in.csv", r.Input);
    const ToolResult made = w.Run({"make", "--format", r.Format, in, w.Path("out.dat")});
    EXPECT_EQ(made.Status, 2);
    EXPECT_EQ(made.Out, "");
    // rfind(prefix, 0) == 0 means the message starts with the file and line.
    EXPECT_EQ(made.Err.rfind("norrith: " + in + ":" + std::to_string(r.Line) + ": ", 0), 0u) << made.Err;
    EXPECT_NE(made.Err.find(r.Says), std::string::npos) << made.Err;
    // The first newline being the last character means the message is exactly one line.
    EXPECT_EQ(made.Err.find('\n'), made.Err.size() - 1) << "one line: " << made.Err;
    // Only the input remains: no output and no temporary file.
    EXPECT_EQ(w.Names(), std::vector<std::string>{"in.csv"});
}

const std::string kHeading = "start_ip,end_ip,region,org\n";
const std::string kGoodCsv = "1.0.0.0,1.0.0.255,a,b\n";
// A record over two lines: the next one begins on line 4.
const std::string kTwoLines = kHeading + "0.0.0.0,0.0.0.9,\"x\ny\",z\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, MakeFromCsvRefusalTest,
    testing::Values(
        CsvRefusal{"NotDotted", "csv", kTwoLines + "1.0.0,1.0.0.9,a,b\n", 4, "start_ip (column 1): '1.0.0' is not a dotted IPv4"},
        CsvRefusal{"LeadingZero", "csv", kGoodCsv + "2.0.0.0,2.0.0.09,a,b\n", 2, "end_ip (column 2): '2.0.0.09'"},
        CsvRefusal{"StartAboveEnd", "csv", "1.0.0.9,1.0.0.1,a,b\n", 1, "ends (1.0.0.1) before it starts (1.0.0.9)"},
        CsvRefusal{"FieldMissing", "csv", kGoodCsv + "2.0.0.0,2.0.0.1,a\n", 2, "a field missing: found 3 fields, expected 4"},
        CsvRefusal{"FieldTooMany", "csv", kGoodCsv + "2.0.0.0,2.0.0.1,a,b,c\n", 2, "a field too many: found 5"},
        CsvRefusal{"BlankLineAmidRecords", "csv", kGoodCsv + "\n" + kGoodCsv, 2, "a blank line among the records"},
        CsvRefusal{"UnterminatedQuote", "csv", kTwoLines + "1.0.0.0,1.0.0.1,\"a,b\n2.0.0.0,2.0.0.0,c,d\n", 4,
                "column 3: the quote that opens the field is never closed"},
        CsvRefusal{"TextAfterClosingQuote", "csv", "1.0.0.0,1.0.0.1,\"a\"b,c\n", 1, "column 3: text after the closing quote"},
        CsvRefusal{"QuoteInsideField", "csv", "1.0.0.0,1.0.0.1,a,b\"c\n", 1, "column 4: a quote inside a field"},
        CsvRefusal{"HeadingOfOtherColumns", "csv", "from,to,region,org\n" + kGoodCsv, 1,
                "the heading must name the columns start_ip,end_ip,region,org"},
        CsvRefusal{"NotInGbk", "csv", kTwoLines + "1.0.0.0,1.0.0.1,a,smile \xF0\x9F\x98\x80\n", 4,
                "org (column 4) text 'smile \xF0\x9F\x98\x80' holds U+1F600, which GBK cannot encode"},
        CsvRefusal{"NotUtf8", "csv", "1.0.0.0,1.0.0.1,\xC3,b\n", 1, "region (column 3) text '\xC3' is not valid UTF-8"},
        CsvRefusal{"FieldKindByte", "csv", "1.0.0.0,1.0.0.1,\x02x,b\n", 1, "field kind"},
        // Order and overlap as make has them for dump's lines.
        CsvRefusal{"OutOfOrder", "csv", kGoodCsv + "0.0.0.0,0.0.0.255,a,b\n", 2, "out of order: the range starts before the range of line 1"},
        CsvRefusal{"Overlapping", "cidr", "1.0.0.0/24,a,b\n1.0.0.128/25,a,b\n", 2,
                "the range overlaps the range of line 1 (1.0.0.0 - 1.0.0.255)"},
        CsvRefusal{"BitsPastPrefix", "cidr", "network,region,org\n1.0.0.0/24,a,b\n1.2.3.4/24,a,b\n", 3,
                "network (column 1): '1.2.3.4/24' has bits set past its /24 prefix (the block begins at 1.2.3.0)"},
        CsvRefusal{"PrefixAbove32", "cidr", "1.0.0.0/24,a,b\n2.0.0.0/33,a,b\n", 2, "'2.0.0.0/33' is not a CIDR block"},
        CsvRefusal{"NoPrefix", "cidr", "1.0.0.0/24,a,b\n2.0.0.0,a,b\n", 2, "'2.0.0.0' is not a CIDR block"},
        CsvRefusal{"CidrFieldMissing", "cidr", "1.0.0.0/24,a\n", 1, "a field missing: found 2 fields, expected 3 (network, region, org)"},
        CsvRefusal{"RangeHeadingForBlocks", "cidr", kHeading + "1.0.0.0/24,a,b\n", 1,
                "the heading must name the columns network,region,org"}),
    [](const testing::TestParamInfo<CsvRefusal>& param) { return param.param.Name; });

TEST(MakeFromCsvTest, RefusesATextTooLongForTheFormat) {
    Workspace w;
    // 2^24 = 16777216 bytes of x, one byte each in GBK, is 16 bytes past the 16777200 that the
    // message gives as the limit.
    const std::string in = w.Write("in.csv", kGoodCsv + "2.0.0.0,2.0.0.0,\"" + std::string(std::size_t{1} << 24, 'x') + "\",b\n");
    const ToolResult made = w.Run({"make", "--format", "csv", in, w.Path("out.dat")});
    EXPECT_EQ(made.Status, 2);
    // The message quotes the start of the text, so only its first 200 characters are printed on
    // failure.
    EXPECT_EQ(made.Err.rfind("norrith: " + in + ":2: region (column 3) text 'xxx", 0), 0u) << made.Err.substr(0, 200);
    EXPECT_NE(made.Err.find("is 16777216 bytes in GBK, longer than the 16777200 a database can hold"), std::string::npos)
        << made.Err.substr(0, 200);
}

}  // namespace
