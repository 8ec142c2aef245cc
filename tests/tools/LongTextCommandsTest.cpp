// The commands on a file whose records point at suffixes of one long text:
// a Region and an Org both long on one line, distinct texts counted and
// compared by content, and the MaxMind DB export refusing more distinct
// texts than its file should hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "ToolRunner.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;
using namespace std::string_literals;

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string U24(uint32_t v) { return U32(v).substr(0, 3); }

constexpr uint32_t kRecords = 20, kStep = 5000;

class LongTextCommandsTest : public testing::Test {
protected:
    // Text T: 100,000 letters A..Z over and over, then the Org O: 70,000
    // letters b. Record k (0-based, range k.0.0.0 - k.0.0.255) moves to T from
    // its letter k * 5000 on, so its Org is O. One more record holds, inline,
    // its own copy of the last suffix: another address, the same text.
    void SetUp() override {
        for (size_t i = 0; i < 100000; ++i) T.push_back(static_cast<char>('A' + i % 26));
        O.assign(70000, 'b');
        const uint32_t textAt = 8;
        std::string bytes = U32(0) + U32(0) + T + "\0"s + O + "\0"s;
        std::vector<uint32_t> recordAt;
        for (uint32_t k = 0; k < kRecords; ++k) {
            recordAt.push_back(static_cast<uint32_t>(bytes.size()));
            bytes += U32(k << 24 | 0xFF) + "\x01"s + U24(textAt + k * kStep);
        }
        recordAt.push_back(static_cast<uint32_t>(bytes.size()));
        bytes += U32(kRecords << 24 | 0xFF) + Suffix(kRecords - 1) + "\0"s + "c\0"s;
        const auto firstIndex = static_cast<uint32_t>(bytes.size());
        for (uint32_t k = 0; k <= kRecords; ++k) bytes += U32(k << 24) + U24(recordAt[k]);
        bytes.replace(0, 8, U32(firstIndex) + U32(firstIndex + 7 * kRecords));
        db = w.Write("long.dat", bytes);
    }

    std::string Suffix(uint32_t k) const { return T.substr(k * kStep); }
    std::string Range(uint32_t k) const { return std::to_string(k) + ".0.0.0"; }

    Workspace w;
    std::string T, O, db;
};

TEST_F(LongTextCommandsTest, DumpWritesEveryLongTextWhole) {
    const ToolResult r = w.Run({"dump", db});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string expected;
    for (uint32_t k = 0; k < kRecords; ++k)
        expected += Range(k) + "\t" + std::to_string(k) + ".0.0.255\t" + Suffix(k) + "\t" + O + "\n";
    expected += Range(kRecords) + "\t" + std::to_string(kRecords) + ".0.0.255\t" + Suffix(kRecords - 1) + "\tc\n";
    EXPECT_TRUE(r.Out == expected) << "output of " << r.Out.size() << " bytes, expected " << expected.size();
}

TEST_F(LongTextCommandsTest, SearchAndLookupShowTheLongTexts) {
    ToolResult r = w.Run({"search", db, "XYZAB"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string expected;
    for (uint32_t k = 0; k < kRecords; ++k)
        expected += std::to_string(k + 1) + "\t" + Range(k) + " - " + std::to_string(k) + ".0.0.255\t" + Suffix(k) +
                    "\t" + O + "\n";
    expected += std::to_string(kRecords + 1) + "\t" + Range(kRecords) + " - " + std::to_string(kRecords) +
                ".0.0.255\t" + Suffix(kRecords - 1) + "\tc\n";
    EXPECT_TRUE(r.Out == expected) << "output of " << r.Out.size() << " bytes, expected " << expected.size();

    r = w.Run({"search", "--org", db, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");

    r = w.Run({"lookup", db, "3.0.0.7"});
    EXPECT_TRUE(r.Out == "3.0.0.7\t3.0.0.0 - 3.0.0.255\t" + Suffix(3) + "\t" + O + "\n");
}

TEST_F(LongTextCommandsTest, CsvAndCidrExportsWriteEveryLongTextWhole) {
    for (const std::string format : {"csv", "cidr"}) {
        SCOPED_TRACE(format);
        const ToolResult r = w.Run({"export", "--format", format, db, "-"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::string expected = format == "csv" ? "start_ip,end_ip,region,org\n" : "network,region,org\n";
        for (uint32_t k = 0; k <= kRecords; ++k) {
            expected += format == "csv" ? Range(k) + "," + std::to_string(k) + ".0.0.255," : Range(k) + "/24,";
            expected += k < kRecords ? Suffix(k) + "," + O + "\n" : Suffix(kRecords - 1) + ",c\n";
        }
        EXPECT_TRUE(r.Out == expected) << "output of " << r.Out.size() << " bytes, expected " << expected.size();
    }
}

TEST_F(LongTextCommandsTest, InfoCountsTextsByContent) {
    const ToolResult r = w.Run({"info", db});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Twenty suffixes and the copy of the last one; the Orgs O and "c".
    EXPECT_NE(r.Out.find("distinct texts: 22 (Region 20, Org 2)\n"), std::string::npos) << r.Out;
}

TEST_F(LongTextCommandsTest, DiffComparesTheLongTextsByContent) {
    // The same answers from a file of the writer's, every text a copy of its
    // own: nothing differs. Then one text differs in its last letter only.
    std::vector<qqwry::WriterRecord> records;
    for (uint32_t k = 0; k < kRecords; ++k) records.push_back({k << 24, k << 24 | 0xFF, Suffix(k), O});
    records.push_back({kRecords << 24, kRecords << 24 | 0xFF, Suffix(kRecords - 1), "c"});
    const std::string copies = w.Write("copies.dat", qqwry::BuildDatabase(records));
    ToolResult r = w.Run({"diff", "--summary", db, copies});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Out.ends_with("\nchanged ranges: 0\nchanged addresses: 0\n"));

    records[7].Region.back() = 'a';
    w.Write("copies.dat", qqwry::BuildDatabase(records));
    r = w.Run({"diff", db, copies});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_TRUE(r.Out == "7.0.0.0\t7.0.0.255\t" + Suffix(7) + "\t" + O + "\t" + records[7].Region + "\t" + O + "\n")
        << r.Out.substr(0, 100);
}

TEST(LongTextTables, MmdbExportRefusesMoreDistinctTextsThanItsFileShouldHold) {
    // 800 records, each returning to its own suffix of one 90,000-byte text:
    // 36 MB of distinct texts in a 95 KB file. Refused at once, with the
    // reason, and no output file left behind. Diff, which holds no texts of
    // its own, answers.
    const uint32_t textBytes = 90000, records = 800, step = textBytes / records, textAt = 8;
    std::string bytes = U32(0) + U32(0) + std::string(textBytes, 'A') + "\0"s;
    std::vector<uint32_t> recordAt;
    for (uint32_t k = 0; k < records; ++k) {
        recordAt.push_back(static_cast<uint32_t>(bytes.size()));
        bytes += U32(k << 20 | 0xFFFFF) + "\x02"s + U24(textAt + k * step) + "\0"s;
    }
    const auto firstIndex = static_cast<uint32_t>(bytes.size());
    for (uint32_t k = 0; k < records; ++k) bytes += U32(k << 20) + U24(recordAt[k]);
    bytes.replace(0, 8, U32(firstIndex) + U32(firstIndex + 7 * (records - 1)));
    Workspace w;
    const std::string db = w.Write("suffixes.dat", bytes);

    ToolResult r = w.Run({"export", "--format", "mmdb", db, w.Path("out.mmdb")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("more than 32 MiB of distinct texts"), std::string::npos) << r.Err;
    EXPECT_EQ(w.Names(), std::vector<std::string>{"suffixes.dat"});

    r = w.Run({"diff", "--summary", db, db});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Out.ends_with("\nchanged ranges: 0\nchanged addresses: 0\n"));

    r = w.Run({"export", db, "-"});
    EXPECT_EQ(r.Status, 0) << r.Err;
}

}  // namespace
