// The command line: help, and the usage errors that must not run anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;

// The top-level help must name every command and option; each command's own help must exit 0,
// begin with its usage line and write nothing to standard error.
TEST(UsageTest, HelpExplainsTheToolAndEachCommand) {
    Workspace w;
    ToolResult r = w.Run({"--help"});
    EXPECT_EQ(r.Status, 0);
    for (const char* command : {"info", "lookup", "search", "dump", "make", "export", "diff", "--encoding", "--version"})
        EXPECT_NE(r.Out.find(command), std::string::npos) << command;

    // std::string, not const char*, so that "usage: norrith " + command is a concatenation rather
    // than pointer arithmetic.
    for (const std::string command : {"info", "lookup", "search", "dump", "make", "export", "diff"}) {
        r = w.Run({command, "--help"});
        EXPECT_EQ(r.Status, 0) << command;
        // rfind(prefix, 0) can match only at position 0, so returning 0 means the output begins
        // with the prefix.
        EXPECT_EQ(r.Out.rfind("usage: norrith " + command, 0), 0u) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
}

// Name becomes the test name's suffix through the lambda given to INSTANTIATE_TEST_SUITE_P; Args
// is the whole command line.
struct BadUsage {
    const char* Name;
    std::vector<std::string> Args;
};

class BadUsageTest : public testing::TestWithParam<BadUsage> {};

TEST_P(BadUsageTest, ExitsWithTwoAndOneLine) {
    Workspace w;
    const ToolResult r = w.Run(GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("norrith: ", 0), 0u) << r.Err;
    // The only newline must be the last character: "norrith: x\n" has find('\n') == 10 == size() -
    // 1.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadUsageTest,
    testing::Values(BadUsage{"NoCommand", {}}, BadUsage{"UnknownCommand", {"frobnicate", "x.dat"}},
                    BadUsage{"NoFile", {"info"}}, BadUsage{"TwoFiles", {"info", "a.dat", "b.dat"}},
                    BadUsage{"NoSearchText", {"search", "a.dat"}}, BadUsage{"NoOutput", {"make", "in.txt"}},
                    BadUsage{"OrgAndBoth", {"search", "a.dat", "x", "--org", "--both"}},
                    BadUsage{"SearchOptionElsewhere", {"dump", "a.dat", "--exact"}},
                    BadUsage{"UnknownOption", {"dump", "a.dat", "--verbose"}},
                    BadUsage{"UnknownEncoding", {"--encoding", "latin1", "dump", "a.dat"}},
                    BadUsage{"EncodingWithoutValue", {"dump", "a.dat", "--encoding"}},
                    BadUsage{"UnknownFormat", {"export", "--format", "json", "a.dat", "out"}},
                    BadUsage{"FormatElsewhere", {"dump", "a.dat", "--format", "csv"}},
                    BadUsage{"SummaryElsewhere", {"export", "a.dat", "out", "--summary"}},
                    BadUsage{"MmdbToStandardOutput", {"export", "--format=mmdb", "a.dat", "-"}},
                    BadUsage{"MmdbInGbk", {"--encoding", "gbk", "export", "--format", "mmdb", "a.dat", "out"}},
                    BadUsage{"DiffOneFile", {"diff", "a.dat"}}),
    [](const testing::TestParamInfo<BadUsage>& param) { return param.param.Name; });

// The unknown command is quoted in the message, and nothing is created: the workspace still holds
// only in.txt.
TEST(UsageTest, AnUnknownCommandIsNamedAndRunsNothing) {
    Workspace w;
    const std::string input = w.Write("in.txt", "1.0.0.0\t1.0.0.255\tx\ty\n");
    const ToolResult r = w.Run({"frobnicate", input, w.Path("out.dat")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("'frobnicate'"), std::string::npos) << r.Err;
    EXPECT_EQ(w.Names(), std::vector<std::string>{"in.txt"});
}

TEST(UsageTest, DoubleDashLetsATextBeginWithADash) {
    Workspace w;
    // make reads the line from standard input ("-"); ASSERT stops here because the search needs
    // db.dat.
    ASSERT_EQ(w.Run({"make", "-", w.Path("db.dat")}, "1.0.0.0\t1.0.0.0\t-x-\t\n").Status, 0);
    // After "--", "-x" is taken as the search text, not as an option.
    const ToolResult r = w.Run({"search", w.Path("db.dat"), "--", "-x"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "1\t1.0.0.0\t-x-\t\n");
}

}  // namespace
