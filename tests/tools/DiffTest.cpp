// norrith diff on two databases made by our writer: what lookup answers,
// compared address by address, one line per run of equal changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "ToolRunner.h"
#include "TestAddresses.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;

using tooltest::Ip;

const std::string kChinese = "\xD6\xD0\xCE\xC4";  // 中文 in GBK

class DiffTest : public testing::Test {
protected:
    void SetUp() override {
        w.Write("old.dat", qqwry::BuildDatabase({
                               {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "A", "x"},
                               {Ip(1, 0, 1, 0), Ip(1, 0, 1, 255), "B", "y"},
                               {Ip(2, 0, 0, 0), Ip(2, 0, 0, 127), "C", "z"},
                               {Ip(2, 0, 0, 128), Ip(2, 0, 0, 255), "C", "z"},
                               {Ip(3, 0, 0, 0), Ip(3, 0, 0, 9), "", ""},  // held, with empty texts
                               {Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), "E", kChinese},
                           }));
        w.Write("new.dat", qqwry::BuildDatabase({
                               {Ip(4, 0, 0, 16), Ip(4, 0, 0, 31), "F", "f"},  // first in index order: wins
                               {Ip(1, 0, 0, 0), Ip(1, 0, 0, 127), "A", "x"},
                               {Ip(1, 0, 0, 128), Ip(1, 0, 1, 255), "Q", "q"},
                               {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "D", "w"},
                               {Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), "E", kChinese},
                               {Ip(9, 0, 0, 0), Ip(9, 0, 0, 0), "N", "n"},
                           }));
    }

    Workspace w;
    const std::string oldDb = w.Path("old.dat");
    const std::string newDb = w.Path("new.dat");
};

TEST_F(DiffTest, PrintsEachRunOfEqualChangesInAddressOrder) {
    const ToolResult r = w.Run({"diff", oldDb, newDb});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err, "");
    // 1.0.0.128 to 1.0.1.255 gets one new text from two old ones: two lines.
    // 2.0.0.0 to 2.0.0.255 had one old text in two records: one line.
    // 3.0.0.0 to 3.0.0.9 lost a record whose texts were empty: no change.
    EXPECT_EQ(r.Out,
              "1.0.0.128\t1.0.0.255\tA\tx\tQ\tq\n"
              "1.0.1.0\t1.0.1.255\tB\ty\tQ\tq\n"
              "2.0.0.0\t2.0.0.255\tC\tz\tD\tw\n"
              "4.0.0.16\t4.0.0.31\tE\t中文\tF\tf\n"
              "9.0.0.0\t9.0.0.0\t\t\tN\tn\n");

    const ToolResult gbk = w.Run({"diff", oldDb, newDb, "--encoding", "gbk"});
    EXPECT_NE(gbk.Out.find("\tE\t" + kChinese + "\tF\tf\n"), std::string::npos) << gbk.Out;

    const ToolResult summary = w.Run({"diff", "--summary", oldDb, newDb});
    EXPECT_EQ(summary.Status, 1);
    // The last records, whose texts name each file's release, come first.
    EXPECT_EQ(summary.Out,
              "old last record: 4.0.0.0 - 4.0.0.255\tE\t中文\n"
              "new last record: 9.0.0.0\tN\tn\n"
              "changed ranges: 5\nchanged addresses: 657\n");
}

TEST_F(DiffTest, SameAnswersDifferInNothing) {
    // Other records, other order, the same answers for every address.
    w.Write("same.dat", qqwry::BuildDatabase({
                            {Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), "E", kChinese},
                            {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "A", "x"},
                            {Ip(1, 0, 1, 0), Ip(1, 0, 1, 127), "B", "y"},
                            {Ip(1, 0, 1, 0), Ip(1, 0, 1, 255), "B", "y"},
                            {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "C", "z"},
                        }));
    ToolResult r = w.Run({"diff", oldDb, w.Path("same.dat")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    r = w.Run({"diff", "--summary", oldDb, oldDb});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out.substr(r.Out.find("changed")), "changed ranges: 0\nchanged addresses: 0\n");
}

TEST_F(DiffTest, ErrorsExitWithTwo) {
    ToolResult r = w.Run({"diff", oldDb, w.Path("missing.dat")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("norrith: " + w.Path("missing.dat") + ": ", 0), 0u) << r.Err;

    // A changed text that a line cannot carry is refused as dump refuses it,
    // after the whole lines before it.
    const std::string broken = w.Write("broken.dat", qqwry::BuildDatabase({{Ip(1, 0, 0, 0), Ip(1, 0, 0, 0), "A", "x"},
                                                                         {Ip(9, 0, 0, 0), Ip(9, 0, 0, 0), "\xD6", ""}}));
    r = w.Run({"diff", newDb, broken});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out.find("9.0.0.0"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.back(), '\n');
    EXPECT_EQ(r.Err.rfind("norrith: " + broken + ": record 2: text is not valid GBK", 0), 0u) << r.Err;
}

}  // namespace
