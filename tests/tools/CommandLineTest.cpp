// How the command line is taken apart.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "CommandTable.h"

namespace {

using cli::CommandLine;
using cli::ParseCommandLine;

// Options may come before the command, between its operands and after them; only the words that
// are not options remain, in their order, and the encoding value is matched without regard to case
// ("GBK" gives Gbk).
TEST(CommandLineTest, OptionsMayStandAnywhere) {
    const CommandLine line = ParseCommandLine({"--encoding=GBK", "search", "a.dat", "--ignore-case", "x", "--org"});
    EXPECT_EQ(line.Command, "search");
    EXPECT_EQ(line.Args, (std::vector<std::string>{"a.dat", "x"}));
    EXPECT_EQ(line.TextEncoding, cli::Encoding::Gbk);
    EXPECT_TRUE(line.Org);
    EXPECT_TRUE(line.IgnoreCase);
    EXPECT_FALSE(line.Both);
    EXPECT_FALSE(line.Exact);
}

// After "--" every word is an operand even if it looks like an option, and a lone "-" is an
// operand anywhere. In the second call "--help" follows "--", so it becomes the third operand and
// does not ask for help.
TEST(CommandLineTest, DoubleDashAndDashAreArguments) {
    const CommandLine line = ParseCommandLine({"make", "-", "--", "--out.dat"});
    EXPECT_EQ(line.Args, (std::vector<std::string>{"-", "--out.dat"}));
    EXPECT_EQ(ParseCommandLine({"lookup", "a.dat", "--", "-1.2.3.4", "--help"}).Args.size(), 3u);
}

// Help is parsed before the operand count is checked, so a bare "--help" or "make -h" succeeds.
// The command name is still checked, so an unknown command stays a usage error even with help
// asked.
TEST(CommandLineTest, HelpNeedsNoArguments) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
    const CommandLine line = ParseCommandLine({"make", "-h"});
    EXPECT_TRUE(line.Help);
    EXPECT_EQ(line.Command, "make");
    EXPECT_THROW(ParseCommandLine({"nosuch", "--help"}), cli::UsageError);
}

// The default format depends on the command: export gives Csv and make gives Text. A value may
// follow "=" or come as the next word, and is matched without regard to case, as "CIDR" and "mmdb"
// show.
TEST(CommandLineTest, CommandsTakeTheirOwnOptions) {
    using cli::DataFormat;
    CommandLine line = ParseCommandLine({"export", "a.dat", "--format=CIDR", "-", "--bom"});
    EXPECT_EQ(line.Format, DataFormat::Cidr);
    EXPECT_TRUE(line.Bom);
    EXPECT_EQ(line.Args, (std::vector<std::string>{"a.dat", "-"}));
    EXPECT_EQ(ParseCommandLine({"export", "a.dat", "out"}).Format, DataFormat::Csv);
    EXPECT_EQ(ParseCommandLine({"export", "--format", "mmdb", "a.dat", "out"}).Format, DataFormat::Mmdb);
    EXPECT_EQ(ParseCommandLine({"make", "a.csv", "out"}).Format, DataFormat::Text);
    EXPECT_EQ(ParseCommandLine({"make", "--format", "csv", "a.csv", "out"}).Format, DataFormat::Csv);
    for (const char* command : {"info", "dump"})
        EXPECT_EQ(ParseCommandLine({command, "--format=json", "a.dat"}).Format, DataFormat::Json);
    EXPECT_TRUE(ParseCommandLine({"diff", "--summary", "a.dat", "b.dat"}).Summary);
    EXPECT_TRUE(ParseCommandLine({"--version"}).Version);
    EXPECT_TRUE(ParseCommandLine({"dump", "--version"}).Version);
}

// Each entry must be refused: wrong operand counts, flags a command does not take, "--both" with
// "--org", "--encoding" without a value, an encoding not accepted, an unknown short option, and
// formats or "--bom" outside what the command allows.
TEST(CommandLineTest, WrongShapesAreUsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {}, {"info"}, {"lookup"}, {"search", "a", "b", "c"}, {"make", "a"}, {"dump", "a", "--org"},
        {"search", "a", "b", "--both", "--org"}, {"--encoding"}, {"--encoding", "big5", "info", "a"}, {"-x"},
        // each command's own formats only; a byte order mark on UTF-8 CSV only
        {"export", "--format", "json", "a", "b"}, {"make", "--format", "mmdb", "a", "b"},
        {"dump", "--format", "csv", "a"}, {"diff", "--format", "json", "a", "b"}, {"--format", "yaml", "info", "a"},
        {"dump", "--bom", "a"}, {"export", "--format", "mmdb", "--bom", "a", "b"},
        {"export", "--encoding", "gbk", "--bom", "a", "b"}};
    // Streaming args.size() is the only hint of which case failed; entries of equal length cannot
    // be told apart.
    for (const auto& args : bad) EXPECT_THROW(ParseCommandLine(args), cli::UsageError) << args.size();
}

// Usage, help and parsing read one table; a flag or command added to it must
// reach all three.
TEST(CommandLineTest, EachCommandsUsageHelpAndFlagsAgree) {
    // The general help must list each command's synopsis on its own line, indented by two spaces
    // and followed by two more.
    const std::string general = cli::HelpText("");
    for (const cli::CommandSpec& c : cli::AllCommands()) {
        const std::string usage = cli::UsageLine(c);
        // rfind with position 0 succeeds only at the start, so the command's help must begin with
        // its usage line.
        EXPECT_EQ(cli::HelpText(c.Name).rfind(usage + "\n", 0), 0u) << c.Name;
        EXPECT_NE(general.find("\n  " + cli::SynopsisOf(c) + "  "), std::string::npos) << c.Name;
        std::vector<std::string> args{c.Name};
        args.resize(1 + (c.MaxArgs == cli::kAnyNumber ? c.MinArgs : c.MaxArgs), "http://a");
        for (const std::string_view flag : c.Flags) {
            // Empty entries in the table's flag list are skipped.
            if (flag.empty()) continue;
            EXPECT_NE(usage.find(flag), std::string::npos) << flag;
            // Each of these excludes another flag of its command.
            if (flag != "--both" && flag != "--rollback") args.emplace_back(flag);
        }
        for (const std::string_view option : c.ValueOptions) {
            if (option.empty()) continue;
            EXPECT_NE(usage.find(option), std::string::npos) << option;
        }
        // Parsing the line with every compatible flag added must still give this command, so the
        // parser knows each flag the usage line shows.
        EXPECT_EQ(ParseCommandLine(args).Command, c.Name);
    }
}

}  // namespace
