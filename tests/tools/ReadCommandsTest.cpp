// lookup, search, info and dump on a small database made by norrith make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "ToolRunner.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;

class ReadCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        w.Write("db.txt",
                "0.0.0.0\t0.0.0.0\t本网络\tIANA\n"
                "0.0.0.1\t0.255.255.255\t保留地址\tIANA\n"
                "1.0.0.0\t1.0.0.255\t中国\tCN\n"
                "1.0.1.0\t2.0.0.255\t澳大利亚\tAU\n"
                "3.0.0.0\t3.0.0.0\t中国\t电信\n"
                "4.0.0.0\t4.0.0.255\tabc\tCnx\n");
        const ToolResult made = w.Run({"make", w.Path("db.txt"), db});
        ASSERT_EQ(made.Status, 0) << made.Err;
    }

    // w must stay declared before db: members are initialised in declaration order, and db's
    // initialiser calls w.Path.
    Workspace w;
    const std::string db = w.Path("db.dat");
};

TEST_F(ReadCommandsTest, LookupWritesOneLinePerAddressAndGoesOnPastMisses) {
    const std::string expected =
        "1.0.0.7\t1.0.0.0 - 1.0.0.255\t中国\tCN\n"
        "0x3.0.0.0\t3.0.0.0\t中国\t电信\n"
        "1.0.1.200\t1.0.1.0 - 2.0.0.255\t澳大利亚\tAU\n"
        "9.9.9.9\tnot found\n"
        "1.2.3\tnot a valid address\n"
        "0.0.0.0\t\t本网络\tIANA\n";
    const ToolResult args =
        w.Run({"lookup", db, "1.0.0.7", " 0x3.0.0.0 ", "1.0.1.200", "9.9.9.9", "1.2.3", "0.0.0.0"});
    EXPECT_EQ(args.Out, expected);
    EXPECT_EQ(args.Status, 1);
    EXPECT_EQ(args.Err, "norrith: " + db + ": 2 of 6 addresses not valid or not found\n");

    // Read from standard input instead, a CRLF ending and a missing final line break give the same
    // lines.
    const ToolResult streamed =
        w.Run({"lookup", db}, "1.0.0.7\r\n 0x3.0.0.0\n1.0.1.200\n9.9.9.9\n1.2.3\n0.0.0.0");
    EXPECT_EQ(streamed.Out, expected);
    EXPECT_EQ(streamed.Status, 1);
}

TEST_F(ReadCommandsTest, LookupOfFoundAddressesSucceedsInEitherEncoding) {
    const ToolResult utf8 = w.Run({"lookup", db}, "3.0.0.0\n4.0.0.1\n");
    EXPECT_EQ(utf8.Status, 0);
    EXPECT_EQ(utf8.Out, "3.0.0.0\t3.0.0.0\t中国\t电信\n4.0.0.1\t4.0.0.0 - 4.0.0.255\tabc\tCnx\n");
    EXPECT_EQ(utf8.Err, "");
    // --encoding comes before the command here. The texts come out as GBK bytes instead of UTF-8.
    const ToolResult gbk = w.Run({"--encoding", "gbk", "lookup", db, "3.0.0.0"});
    EXPECT_EQ(gbk.Out, "3.0.0.0\t3.0.0.0\t\xD6\xD0\xB9\xFA\t\xB5\xE7\xD0\xC5\n");
}

// Name becomes the test's name, and Out is the whole of standard output.
struct SearchCase {
    const char* Name;
    std::vector<std::string> Args;  // after the file
    std::string Out;
};

// Deriving from the fixture gives each case the database made in SetUp.
class SearchTest : public ReadCommandsTest, public testing::WithParamInterface<SearchCase> {};

// Each line begins with the record's number, counted from 1, and the lines follow record order.
TEST_P(SearchTest, PrintsEveryMatchInOrder) {
    std::vector<std::string> args{"search", db};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    const ToolResult r = w.Run(args);
    EXPECT_EQ(r.Out, GetParam().Out);
    EXPECT_EQ(r.Status, 0) << r.Err;
}

// Matching is by substring unless --exact is given. Options may come after the text. With --both a
// text matches in either field: "CN" --exact matches record 3 but not record 6's "Cnx", and "abc"
// matches record 6 by its Region.
INSTANTIATE_TEST_SUITE_P(
    Modes, SearchTest,
    testing::Values(
        SearchCase{"Region", {"中国"}, "3\t1.0.0.0 - 1.0.0.255\t中国\tCN\n5\t3.0.0.0\t中国\t电信\n"},
        SearchCase{"Trimmed", {" 中国\t"}, "3\t1.0.0.0 - 1.0.0.255\t中国\tCN\n5\t3.0.0.0\t中国\t电信\n"},
        SearchCase{"Org", {"CN", "--org"}, "3\t1.0.0.0 - 1.0.0.255\t中国\tCN\n"},
        SearchCase{"IgnoreCase", {"--ignore-case", "cn", "--org"},
                   "3\t1.0.0.0 - 1.0.0.255\t中国\tCN\n6\t4.0.0.0 - 4.0.0.255\tabc\tCnx\n"},
        SearchCase{"BothExact", {"CN", "--both", "--exact"}, "3\t1.0.0.0 - 1.0.0.255\t中国\tCN\n"},
        SearchCase{"BothEitherText", {"abc", "--both"}, "6\t4.0.0.0 - 4.0.0.255\tabc\tCnx\n"},
        SearchCase{"EmptyRangeOfZero", {"IANA", "--org"},
                   "1\t\t本网络\tIANA\n2\t0.0.0.1 - 0.255.255.255\t保留地址\tIANA\n"}),
    [](const testing::TestParamInfo<SearchCase>& param) { return param.param.Name; });

// No match exits with 1, but a search text that is refused outright exits with 2.
TEST_F(ReadCommandsTest, SearchWithoutMatchOrWithoutTextFails) {
    ToolResult r = w.Run({"search", db, "CN"});  // Region only, by default
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "norrith: " + db + ": no record matches 'CN'\n");

    // No Region is exactly "中", though two contain it.
    r = w.Run({"search", db, "--exact", "中"});
    EXPECT_EQ(r.Status, 1);

    // A space alone trims to an empty text, and the second text is refused too: status 2 and
    // nothing on standard output.
    for (const std::string text : {" ", "\xF0\x9F\x98\x80"}) {
        r = w.Run({"search", db, text});
        EXPECT_EQ(r.Status, 2) << text;
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err, "");
    }
}

TEST_F(ReadCommandsTest, InfoSummarisesTheDatabase) {
    const ToolResult r = w.Run({"info", db});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "file: " + db + "\n" +
                         "file size: " + std::to_string(std::filesystem::file_size(db)) + " bytes\n" +
                         "records: 6\n"
                         "ranges ascending and disjoint: yes\n"
                         "addresses covered: 33554945 of 4294967296 (0.78%)\n"
                         "distinct texts: 10 (Region 5, Org 5)\n"
                         "last record: 4.0.0.0 - 4.0.0.255\tabc\tCnx\n");
}

TEST(ReadCommandsOtherFilesTest, InfoTellsOverlappingRangesAndCountsTheirUnionOnce) {
    Workspace w;
    const std::string db = w.Write("db.dat", qqwry::BuildDatabase({{0x02000000, 0x020000FF, "a", ""},
                                                                  {0x01000000, 0x020000FF, "a", ""},
                                                                  {0x01000000, 0x01000000, "b", ""}}));
    const ToolResult r = w.Run({"info", db});
    EXPECT_NE(r.Out.find("ranges ascending and disjoint: no\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("addresses covered: 16777472 of"), std::string::npos) << r.Out;
}

TEST(ReadCommandsOtherFilesTest, DumpRefusesTextsALineCannotCarry) {
    Workspace w;
    // 0xD6 alone is half a GBK character.
    const std::string broken = w.Write("broken.dat", qqwry::BuildDatabase({{1, 2, "ok", ""}, {3, 4, "\xD6", ""}}));
    // By default texts are checked as GBK, so record 2 stops dump with status 2.
    ToolResult r = w.Run({"dump", broken});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "0.0.0.1\t0.0.0.2\tok\t\n");  // the lines before it are whole
    EXPECT_EQ(r.Err.rfind("norrith: " + broken + ": record 2: text is not valid GBK", 0), 0u) << r.Err;
    // With --encoding gbk the bytes are copied as stored, unchecked, and dump succeeds.
    r = w.Run({"dump", broken, "--encoding", "gbk"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "0.0.0.1\t0.0.0.2\tok\t\n0.0.0.3\t0.0.0.4\t\xD6\t\n");
    // lookup shows U+FFFD for the half character where dump fails.
    r = w.Run({"lookup", broken, "0.0.0.3"});  // reading shows what it can
    EXPECT_EQ(r.Out, "0.0.0.3\t0.0.0.3 - 0.0.0.4\t\xEF\xBF\xBD\t\n");
    // Each byte that begins no character is U+FFFD on its own, and reading
    // goes on at the next byte: the euro sign 0x80 stays, though a bad byte
    // follows it, and so does the character the bad byte is followed by.
    const std::string mixed =
        w.Write("mixed.dat", qqwry::BuildDatabase({{1, 2, "\x80\xFF\xB1\xB1" "a\x81", "\x81\x30"}}));
    r = w.Run({"lookup", mixed, "0.0.0.1"});
    EXPECT_EQ(r.Out, "0.0.0.1\t0.0.0.1 - 0.0.0.2\t\xE2\x82\xAC\xEF\xBF\xBD北a\xEF\xBF\xBD\t\xEF\xBF\xBD" "0\n");

    // A TAB inside a Region would split the line's fields.
    const std::string tabbed = w.Write("tab.dat", qqwry::BuildDatabase({{1, 2, "a\tb", ""}}));
    r = w.Run({"dump", tabbed});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("record 1: text holds a TAB, CR or LF"), std::string::npos) << r.Err;
    r = w.Run({"lookup", tabbed, "0.0.0.1"});
    // lookup shows the TAB as a space.
    EXPECT_EQ(r.Out, "0.0.0.1\t0.0.0.1 - 0.0.0.2\ta b\t\n");
}

// A missing file and a file that is no database both stop info, lookup and dump with status 2 and
// an error naming the file.
TEST(ReadCommandsOtherFilesTest, BadDatabaseFilesAreNamed) {
    Workspace w;
    const std::string missing = w.Path("missing.dat");
    const std::string garbage = w.Write("garbage.dat", "not a database at all");
    for (const std::string command : {"info", "lookup", "dump"}) {
        ToolResult r = w.Run({command, missing});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("norrith: " + missing + ": ", 0), 0u) << r.Err;
        r = w.Run({command, garbage});
        EXPECT_EQ(r.Status, 2);
        // Garbage gets this exact message, while a missing file's error is only checked to start
        // with its name.
        EXPECT_EQ(r.Err, "norrith: " + garbage + ": not a valid QQWry database\n");
        EXPECT_EQ(r.Out, "");
    }
}

}  // namespace
