// norrith make, checked through norrith dump: what goes in comes back out,
// and every line it must refuse is named while OUTPUT stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;

// The options go to dump as well, so --encoding gbk makes dump write GBK back.
ToolResult MakeThenDump(const Workspace& w, const std::string& lines, const std::vector<std::string>& options = {}) {
    w.Write("in.txt", lines);
    std::vector<std::string> make{"make", w.Path("in.txt"), w.Path("out.dat")};
    make.insert(make.end(), options.begin(), options.end());
    const ToolResult made = w.Run(make);
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(made.Out + made.Err, "");
    std::vector<std::string> dump{"dump", w.Path("out.dat")};
    dump.insert(dump.end(), options.begin(), options.end());
    return w.Run(dump);
}

TEST(MakeTest, DumpGivesTheInputBackByteForByte) {
    const std::string lines =
        "0.0.0.0\t0.255.255.255\t中国\tCN\n"
        "1.0.0.0\t1.0.0.255\t澳大利亚\tAU\n"
        "1.0.1.0\t1.0.1.0\t中国\t电信\n"             // a repeated Region, a one-address range
        "1.0.2.0\t1.0.3.255\t\t只有单位\n"           // an empty Region keeps its Org
        "1.0.4.0\t1.0.4.255\t\t\n"                   // both empty
        "1.0.5.0\t9.255.255.255\t中国\tCN\n"         // a repeated pair
        "10.0.0.0\t254.255.255.255\tIANA 保留\tCN\n" // a repeated Org under another Region
        "255.0.0.0\t255.255.255.255\tx\ty\n";
    Workspace w;
    const ToolResult dumped = MakeThenDump(w, lines);
    EXPECT_EQ(dumped.Status, 0) << dumped.Err;
    // The comparison is exact, including empty fields and repeated texts.
    EXPECT_EQ(dumped.Out, lines);
}

TEST(MakeTest, OneRecordAndGbkBytesRoundTrip) {
    Workspace w;
    EXPECT_EQ(MakeThenDump(w, "0.0.0.0\t255.255.255.255\t\t\n").Out, "0.0.0.0\t255.255.255.255\t\t\n");
    // 中国 and 电信 in GBK, passed through untouched.
    const std::string gbk = "1.2.3.4\t1.2.3.4\t\xD6\xD0\xB9\xFA\t\xB5\xE7\xD0\xC5\n";
    EXPECT_EQ(MakeThenDump(w, gbk, {"--encoding", "gbk"}).Out, gbk);
    // Dump without --encoding writes the same file's texts as UTF-8.
    EXPECT_EQ(w.Run({"dump", w.Path("out.dat")}).Out, "1.2.3.4\t1.2.3.4\t中国\t电信\n");
}

TEST(MakeTest, ReadsStandardInputAndReplacesAnOldOutput) {
    Workspace w;
    w.Write("out.dat", "an older file");
    // "-" reads standard input, so no input file is written to the workspace.
    const ToolResult made = w.Run({"make", "-", w.Path("out.dat")}, "1.0.0.0\t1.0.0.255\ta\tb");  // no final LF
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(w.Run({"dump", w.Path("out.dat")}).Out, "1.0.0.0\t1.0.0.255\ta\tb\n");
    // The old out.dat is replaced, with no temporary left beside it.
    EXPECT_EQ(w.Names(), std::vector<std::string>{"out.dat"});
}

struct Refusal {
    const char* Name;
    std::string Input;
    std::vector<std::string> Options;
    int Line;
    const char* Says;
};

class MakeRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(MakeRefusalTest, NamesTheLineAndLeavesOutputUntouched) {
    const Refusal& r = GetParam();
    Workspace w;
    const std::string in = w.Write("in.txt", r.Input);
    // A refusal must leave this old output's bytes as they were.
    w.Write("out.dat", "old database");
    std::vector<std::string> args{"make", in, w.Path("out.dat")};
    args.insert(args.end(), r.Options.begin(), r.Options.end());
    const ToolResult made = w.Run(args);

    EXPECT_EQ(made.Status, 2);
    EXPECT_EQ(made.Out, "");
    const std::string where = "norrith: " + in + ":" + std::to_string(r.Line) + ": ";
    EXPECT_EQ(made.Err.rfind(where, 0), 0u) << made.Err;
    EXPECT_NE(made.Err.find(r.Says), std::string::npos) << made.Err;
    EXPECT_EQ(made.Err.find('\n'), made.Err.size() - 1) << "one line: " << made.Err;
    EXPECT_EQ(w.Read("out.dat"), "old database");
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"in.txt", "out.dat"}));  // no temporary left
}

const std::string kGood = "1.0.0.0\t1.0.0.255\t中国\tCN\n";

// TooFewFields shows that a trailing blank line counts as a line of too few fields here. In
// NulByte, the length 20 keeps the 0x00 byte that a C string would end at and cuts the input right
// after the TAB that follows b.
INSTANTIATE_TEST_SUITE_P(
    Lines, MakeRefusalTest,
    testing::Values(
        Refusal{"ThreeOctets", kGood + "2.0.0\t2.0.0.9\ta\tb\n", {}, 2, "bad start address '2.0.0'"},
        Refusal{"LeadingZero", "1.0.0.0\t1.0.0.09\ta\tb\n", {}, 1, "bad end address '1.0.0.09'"},
        Refusal{"OctetAbove255", "256.0.0.0\t256.0.0.1\ta\tb\n", {}, 1, "bad start address"},
        Refusal{"EndBeforeStart", "1.0.0.9\t1.0.0.1\ta\tb\n", {}, 1, "ends (1.0.0.1) before it starts (1.0.0.9)"},
        Refusal{"OutOfOrder", kGood + "0.0.0.0\t0.0.0.255\ta\tb\n", {}, 2, "out of order"},
        Refusal{"Overlapping", kGood + "1.0.0.255\t1.0.1.0\ta\tb\n", {}, 2, "overlaps the range of line 1"},
        Refusal{"NotInGbk", kGood + "2.0.0.0\t2.0.0.0\t\xF0\x9F\x98\x80\tb\n", {}, 2, "GBK cannot encode"},
        Refusal{"NotUtf8", "1.0.0.0\t1.0.0.0\ta\t\xC3\n", {}, 1, "Org text"},
        Refusal{"NotGbk", "1.0.0.0\t1.0.0.0\t\xD6\tb\n", {"--encoding", "gbk"}, 1, "not valid GBK"},
        Refusal{"TabInText", "1.0.0.0\t1.0.0.0\ta\tb\tc\n", {}, 1, "contains a TAB"},
        Refusal{"CrLf", "1.0.0.0\t1.0.0.0\ta\tb\r\n", {}, 1, "contains a CR"},
        Refusal{"NulByte", std::string("1.0.0.0\t1.0.0.0\ta\0b\tc\n", 20), {}, 1, "0x00"},
        Refusal{"FieldKindByte", kGood + "2.0.0.0\t2.0.0.0\t\x01x\tb\n", {}, 2, "field kind"},
        Refusal{"FfFirstInGbk", "1.0.0.0\t1.0.0.0\ta\t\xFFx\n", {"--encoding", "gbk"}, 1, "Org text"},
        Refusal{"TooFewFields", kGood + "\n", {}, 2, "expected 4 fields"}),
    [](const testing::TestParamInfo<Refusal>& param) { return param.param.Name; });

TEST(MakeTest, RefusesDataBeyondThreeByteOffsets) {
    // 20 MiB of distinct texts: the later records cannot be reached.
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "1.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\t1.0." +
                 std::to_string(i / 256) + "." + std::to_string(i % 256) + "\t" + std::to_string(i) +
                 std::string(10000, 'x') + "\t\n";
    Workspace w;
    const std::string in = w.Write("in.txt", lines);
    const ToolResult made = w.Run({"make", in, w.Path("out.dat")});
    EXPECT_EQ(made.Status, 2);
    EXPECT_NE(made.Err.find("3-byte offsets"), std::string::npos) << made.Err;
    // About 10 kB a record: the line named is the first past 16 MiB.
    const std::string prefix = "norrith: " + in + ":";
    ASSERT_EQ(made.Err.rfind(prefix, 0), 0u) << made.Err;
    // stoi reads the line number and stops at the colon after it.
    const int line = std::stoi(made.Err.substr(prefix.size()));
    // 16777216 / about 10004 bytes is about 1677 records; the bounds leave room for the bytes each
    // record adds.
    EXPECT_GT(line, 1600);
    EXPECT_LT(line, 1700);
    EXPECT_EQ(w.Names(), std::vector<std::string>{"in.txt"});
}

TEST(MakeTest, RefusesNoRecordsAndWritingOverItsInput) {
    Workspace w;
    const std::string in = w.Write("in.txt", "");
    // Empty input is refused, and the message names only the file, with no line number.
    ToolResult made = w.Run({"make", in, w.Path("out.dat")});
    EXPECT_EQ(made.Status, 2);
    EXPECT_EQ(made.Err, "norrith: " + in + ": holds no records\n");

    w.Write("in.txt", kGood);
    // Making an output with the input's own path is refused, and the input keeps its bytes.
    made = w.Run({"make", in, in});
    EXPECT_EQ(made.Status, 2);
    EXPECT_EQ(w.Read("in.txt"), kGood);

    // An output in a folder that does not exist is refused with a message that starts with the
    // output's path.
    made = w.Run({"make", in, w.Path("no/such/folder/out.dat")});
    EXPECT_EQ(made.Status, 2);
    EXPECT_EQ(made.Err.rfind("norrith: " + w.Path("no/such/folder/out.dat") + ": ", 0), 0u) << made.Err;
}

}  // namespace
