// What the tool writes to: only regular files are replaced, symbolic links
// keep pointing where they did, nothing is left behind, and output that did
// not arrive makes the command fail.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrevandVersion.h"
#include "QQWryWriter.h"
#include "ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using tooltest::ToolResult;
using tooltest::Workspace;

// One line of make's input, tab-separated: first address, last address, Region, Org.
const std::string kLines = "1.0.0.0\t1.0.0.255\t中国\tCN\n";

// The two commands that write files, each as a command line to OUTPUT.
std::vector<std::vector<std::string>> Writers(const Workspace& w, const std::string& output) {
    // Each call writes both input files into w, so they are present before the tool runs and
    // appear in every Names listing.
    w.Write("in.txt", kLines);
    w.Write("db.dat", qqwry::BuildDatabase({{0x01000000, 0x010000FF, "a", "b"}}));
    // Three command lines: make, export in its default format and export as mmdb.
    return {{"make", w.Path("in.txt"), output}, {"export", w.Path("db.dat"), output},
            {"export", "--format", "mmdb", w.Path("db.dat"), output}};
}

// Name becomes the test's name, Says is text the error must contain, and IsLink tells whether
// "out" must still be a symbolic link after the refusal.
struct Target {
    const char* Name;
    void (*Make)(const Workspace& w);  // makes "out", and whatever it points at
    const char* Says;
    bool IsLink;
};

class NonRegularOutputTest : public testing::TestWithParam<Target> {};

// For each writer the target is rebuilt, and the tool must exit with 2, name "out" at the start of
// its error and leave the folder's entries exactly as they were.
TEST_P(NonRegularOutputTest, IsRefusedAndLeftAsItWas) {
    Workspace w;
    for (const auto& args : Writers(w, w.Path("out"))) {
        // The target is made again on each pass because the end of the loop removes it.
        GetParam().Make(w);
        const auto namesBefore = w.Names();
        const ToolResult r = w.Run(args);
        EXPECT_EQ(r.Status, 2) << args[0];
        EXPECT_EQ(r.Err.rfind("norrith: " + w.Path("out") + ": ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(GetParam().Says), std::string::npos) << r.Err;
        // Comparing entry names shows the tool left no temporary file beside "out". Spawn has
        // already removed its own .run-* files by now.
        EXPECT_EQ(w.Names(), namesBefore);
        EXPECT_EQ(fs::is_symlink(w.Path("out")), GetParam().IsLink);
        // remove_all returns 0 for a name that does not exist, so this works whichever of the
        // three names the target used.
        for (const char* name : {"out", "fifo", "folder"}) fs::remove_all(w.Path(name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NonRegularOutputTest,
    testing::Values(Target{"Fifo", [](const Workspace& w) { ASSERT_EQ(::mkfifo(w.Path("out").c_str(), 0644), 0); },
                           "is a FIFO; only a regular file can be replaced", false},
                    Target{"Folder", [](const Workspace& w) { fs::create_directory(w.Path("out")); }, "is a folder", false},
                    Target{"LinkToFifo",
                           [](const Workspace& w) {
                               // "out" is a relative link, so it resolves to the FIFO in the same
                               // folder.
                               ASSERT_EQ(::mkfifo(w.Path("fifo").c_str(), 0644), 0);
                               fs::create_symlink("fifo", w.Path("out"));
                           },
                           "which is a FIFO", true},
                    Target{"LinkToLinkToFolder",
                           [](const Workspace& w) {
                               // Two links deep: "out" names "fifo" relatively, and "fifo", here a
                               // link, names the folder by its full path.
                               fs::create_directory(w.Path("folder"));
                               fs::create_symlink(w.Path("folder"), w.Path("fifo"));
                               fs::create_symlink("fifo", w.Path("out"));
                           },
                           "which is a folder", true},
                    Target{"LinkLoop", [](const Workspace& w) { fs::create_symlink("out", w.Path("out")); },
                           "too many levels of symbolic links", true}),
    [](const testing::TestParamInfo<Target>& param) { return param.param.Name; });

// Checked once with an existing target and once with a dangling link. Either way the tool must
// succeed, keep "link" a link and write through it to "target".
TEST(OutputRulesTest, ALinkToARegularFileKeepsItsLinkAndTheTargetIsReplaced) {
    Workspace w;
    for (const auto& args : Writers(w, w.Path("link"))) {
        for (const bool dangling : {false, true}) {
            // In the dangling round no "target" exists, so the tool has to create it through the
            // link.
            if (!dangling) w.Write("target", "old");
            fs::create_symlink("target", w.Path("link"));
            const ToolResult r = w.Run(args);
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(fs::is_symlink(w.Path("link"))) << args[0];
            EXPECT_NE(w.Read("target"), "old");
            // The size check proves output arrived, because a missing file reads as "" and would
            // also pass the check before it.
            EXPECT_GT(w.Read("target").size(), 20u);
            fs::remove(w.Path("link"));
            fs::remove(w.Path("target"));
        }
    }
}

// Every export format must fail on the broken record, with the database's name and the record
// number in the error, and must leave "out" and the folder untouched.
TEST(OutputRulesTest, AFailedExportLeavesTheOldFileAndNothingElse) {
    Workspace w;
    // Record 2's Org is half a GBK character; its Region, good, holds a line break.
    w.Write("broken.dat", qqwry::BuildDatabase({{1, 2, "ok", ""}, {3, 4, "x\ny", "\xD6"}}));
    for (const std::string format : {"csv", "cidr", "mmdb"}) {
        w.Write("out", "old");
        const ToolResult r = w.Run({"export", "--format", format, w.Path("broken.dat"), w.Path("out")});
        EXPECT_EQ(r.Status, 2) << format;
        EXPECT_EQ(r.Err.rfind("norrith: " + w.Path("broken.dat") + ": record 2: text is not valid GBK", 0), 0u) << r.Err;
        EXPECT_EQ(w.Read("out"), "old");
        // Only the two files this test wrote may remain: no partial or temporary output.
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"broken.dat", "out"}));
    }
    // On standard output the whole lines before the fault stay, as with dump.
    const ToolResult out = w.Run({"export", w.Path("broken.dat"), "-"});
    EXPECT_EQ(out.Status, 2);
    // Only the CSV header and record 1's line come out before the failing record 2.
    EXPECT_EQ(out.Out, "start_ip,end_ip,region,org\n0.0.0.1,0.0.0.2,ok,\n");

    // Nor may the output be the database itself.
    const ToolResult r = w.Run({"export", w.Path("broken.dat"), w.Path("broken.dat")});
    // Refused with status 2, so the database is not overwritten by its own export.
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("is the database itself"), std::string::npos) << r.Err;
}

// Every command, including --help and --version, must notice a failed write to standard output and
// exit with 2.
TEST(OutputRulesTest, EveryCommandFailsWhenItsOutputDoesNotArrive) {
    Workspace w;
    const std::string db = w.Write("db.dat", qqwry::BuildDatabase({{0x01000000, 0x010000FF, "a", "b"}}));
    const std::string other = w.Write("other.dat", qqwry::BuildDatabase({{0x01000000, 0x010000FF, "c", "d"}}));
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},          {"--version"},          {"dump", "--help"},    {"info", db},
        {"lookup", db, "1.0.0.1"}, {"search", db, "a"}, {"dump", db},       {"export", db, "-"},
        {"export", "--format", "cidr", db, "-"},     {"diff", db, other},   {"diff", "--summary", db, other}};
    for (const auto& args : commands) {
        // /dev/full opens without error, but each write to it fails with ENOSPC.
        ToolResult r = w.RunWithOutputTo(args, "/dev/full");
        EXPECT_EQ(r.Status, 2) << args[0];
        EXPECT_NE(r.Err.find("cannot write"), std::string::npos) << args[0] << ": " << r.Err;
        // The error is one line: its first line break is its last character.
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;

        // An empty path makes Spawn close descriptor 1, so the program starts without standard
        // output.
        r = w.RunWithOutputTo(args, "");  // standard output closed
        EXPECT_EQ(r.Status, 2) << args[0];
        EXPECT_NE(r.Err, "") << args[0];
    }
}

TEST(OutputRulesTest, VersionIsTheProjectsOne) {
    Workspace w;
    const ToolResult r = w.Run({"--version"});
    EXPECT_EQ(r.Status, 0);
    // BREVAND_VERSION is joined to the literals around it at compile time, so it must be a string
    // literal.
    EXPECT_EQ(r.Out, "norrith (Brevand) " BREVAND_VERSION "\n");
    EXPECT_EQ(r.Err, "");
}

}  // namespace
