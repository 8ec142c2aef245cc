// norrith export, each format read back by an independent reader (our CSV
// parser, libmaxminddb) and held against what the library answers for the
// same addresses, on a database of overlapping and out-of-order records.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <maxminddb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AddressText.h"
#include "Database.h"
#include "GbkText.h"
#include "QQWryWriter.h"
#include "ToolRunner.h"

namespace {

using tooltest::ToolResult;
using tooltest::Workspace;

// Compared with the defaulted ==, this pair lets the tool's CSV rows, the library's answers and
// libmaxminddb lookups be held against one another.
struct Texts {
    std::string Region, Org;
    bool operator==(const Texts&) const = default;
};

// Ends are kept as dump text and parsed in SetUp; Utf8 holds the texts before their GBK
// conversion.
struct Record {
    const char* Start;
    const char* End;
    Texts Utf8;
};

// In index order. Records 1, 7 and 8 share their texts; 7 and 8 are
// neighbours that must stay apart in the CIDR list.
const std::vector<Record> kRecords = {
    {"1.0.0.0", "1.0.0.255", {"中国", "电信,联通"}},
    {"0.0.0.0", "0.255.255.255", {"保留", ""}},                     // out of order
    {"1.0.0.128", "1.0.1.9", {"partly shadowed", "say \"hi\""}},  // record 1 wins its first half
    {"1.0.0.5", "1.0.0.6", {"hidden", "x"}},                       // record 1 wins all of it
    {"10.0.0.0", "9.0.0.0", {"never", "x"}},                       // ends before it starts: holds nothing
    {"200.0.0.0", "255.255.255.255", {"line\nbreak", "尾"}},
    {"1.0.1.5", "1.0.2.0", {"中国", "电信,联通"}},
    {"1.0.2.1", "1.0.2.255", {"中国", "电信,联通"}},
};

class ExportTest : public testing::Test {
protected:
    // Each address and text is dereferenced without a check, so every entry of kRecords must parse
    // and convert to GBK.
    void SetUp() override {
        std::vector<qqwry::WriterRecord> records;
        for (const Record& r : kRecords)
            records.push_back({*cli::ParseDumpAddress(r.Start), *cli::ParseDumpAddress(r.End), *gbk.ToGbk(r.Utf8.Region),
                               *gbk.ToGbk(r.Utf8.Org)});
        w.Write("db.dat", qqwry::BuildDatabase(records));
    }

    // Every record's ends and their outer neighbours, and random addresses.
    std::vector<uint32_t> Probes() const {
        std::vector<uint32_t> probes;
        for (const Record& r : kRecords)
            for (const uint32_t a : {*cli::ParseDumpAddress(r.Start), *cli::ParseDumpAddress(r.End)})
                for (const uint32_t d : {-1u, 0u, 1u}) probes.push_back(a + d);
        std::mt19937 random(16);
        // The fixed seed makes the random addresses the same on every run.
        for (int i = 0; i < 2000; ++i) probes.push_back(static_cast<uint32_t>(random()));
        return probes;
    }

    // What the library answers, in UTF-8; nothing where no record holds it.
    std::optional<Texts> Answer(const cli::Database& library, uint32_t address) {
        norrith_record r;
        if (!library.Find(address, r)) return std::nullopt;
        return Texts{*gbk.ToUtf8(r.region), *gbk.ToUtf8(r.org)};
    }

    ToolResult Export(const std::string& format, const std::string& output) {
        return w.Run({"export", "--format", format, db, output});
    }

    cli::GbkText gbk;
    Workspace w;
    const std::string db = w.Path("db.dat");
};

// RFC 4180 as a reader that has never seen our writer takes it.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // The rows start as one row of one empty field. Each LF opens another such row, so text ending
    // in LF leaves exactly that row at the end, which is checked and dropped. CR is kept as an
    // ordinary character.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and moves past both, while a single
            // quote closes the field.
            if (c != '"') rows.back().back().push_back(c);
            else if (i + 1 < text.size() && text[i + 1] == '"') rows.back().back().push_back(text[++i]);
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else {
            rows.back().back().push_back(c);
        }
    }
    EXPECT_FALSE(quoted) << "unclosed quote";
    EXPECT_EQ(rows.back(), std::vector<std::string>(1)) << "the last line must end with LF";
    rows.pop_back();
    return rows;
}

TEST_F(ExportTest, CsvHoldsEveryRecordInOrderQuotedOnlyWhereNeeded) {
    const ToolResult r = Export("csv", "-");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto rows = ParseCsv(r.Out);
    // The CSV has a header plus one row per record, including the hidden record and the one that
    // ends before it starts.
    ASSERT_EQ(rows.size(), kRecords.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"start_ip", "end_ip", "region", "org"}));
    const cli::Database library(db, cli::Encoding::Gbk);
    // Library records are numbered from 1, which lines up with the rows after the header.
    for (uint32_t i = 1; i <= library.Count(); ++i) {
        const norrith_record rec = library.Record(i);
        EXPECT_EQ(rows[i], (std::vector<std::string>{cli::FormatAddress(rec.first), cli::FormatAddress(rec.last),
                                                     *gbk.ToUtf8(rec.region), *gbk.ToUtf8(rec.org)}))
            << "record " << i;
    }
    EXPECT_NE(r.Out.find("\n0.0.0.0,0.255.255.255,保留,\n"), std::string::npos) << "plain fields stay bare";
    EXPECT_NE(r.Out.find(",\"say \"\"hi\"\"\"\n"), std::string::npos);
    // No CR may appear anywhere, so every line ends with LF alone.
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
}

TEST_F(ExportTest, CidrBlocksAreTheFewestForEachRecordsAddressesAndAnswerAsTheLibrary) {
    const ToolResult r = Export("cidr", w.Path("out.csv"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string expected =
        "network,region,org\n"
        "0.0.0.0/8,保留,\n"
        "1.0.0.0/24,中国,\"电信,联通\"\n"
        "1.0.1.0/29,partly shadowed,\"say \"\"hi\"\"\"\n"
        "1.0.1.8/31,partly shadowed,\"say \"\"hi\"\"\"\n"
        "1.0.1.10/31,中国,\"电信,联通\"\n"
        "1.0.1.12/30,中国,\"电信,联通\"\n"
        "1.0.1.16/28,中国,\"电信,联通\"\n"
        "1.0.1.32/27,中国,\"电信,联通\"\n"
        "1.0.1.64/26,中国,\"电信,联通\"\n"
        "1.0.1.128/25,中国,\"电信,联通\"\n"
        "1.0.2.0/32,中国,\"电信,联通\"\n"  // record 7 ends here; record 8 is not merged into it
        "1.0.2.1/32,中国,\"电信,联通\"\n"
        "1.0.2.2/31,中国,\"电信,联通\"\n"
        "1.0.2.4/30,中国,\"电信,联通\"\n"
        "1.0.2.8/29,中国,\"电信,联通\"\n"
        "1.0.2.16/28,中国,\"电信,联通\"\n"
        "1.0.2.32/27,中国,\"电信,联通\"\n"
        "1.0.2.64/26,中国,\"电信,联通\"\n"
        "1.0.2.128/25,中国,\"电信,联通\"\n"
        "200.0.0.0/5,\"line\nbreak\",尾\n"
        "208.0.0.0/4,\"line\nbreak\",尾\n"
        "224.0.0.0/3,\"line\nbreak\",尾\n";
    // The last record starts at 200, which is not aligned to more than /5. So it becomes 200/5
    // (200 to 207), 208/4 (208 to 223) and 224/3 (224 to 255).
    ASSERT_EQ(w.Read("out.csv"), expected);

    struct Block {
        uint32_t First, Last;
        Texts Utf8;
    };
    std::vector<Block> blocks;
    const auto rows = ParseCsv(expected);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& network = rows[i][0];
        const uint32_t first = *cli::ParseDumpAddress(network.substr(0, network.find('/')));
        const int prefix = std::stoi(network.substr(network.find('/') + 1));
        // A /29 gives size 8 and Last first+7; a /0 cannot hold 2^32 in 32 bits, so size 0 makes
        // size-1 wrap to 0xFFFFFFFF.
        const uint32_t size = prefix == 0 ? 0 : 1u << (32 - prefix);  // 0 stands for 2^32
        blocks.push_back({first, first + (size - 1), {rows[i][1], rows[i][2]}});
    }
    const cli::Database library(db, cli::Encoding::Gbk);
    for (const uint32_t a : Probes()) {
        const auto it = std::upper_bound(blocks.begin(), blocks.end(), a,
                                         [](uint32_t x, const Block& b) { return x < b.First; });
        const bool inBlock = it != blocks.begin() && a <= std::prev(it)->Last;
        const std::optional<Texts> answer = Answer(library, a);
        ASSERT_EQ(inBlock, answer.has_value()) << cli::FormatAddress(a);
        if (inBlock) {
            EXPECT_EQ(std::prev(it)->Utf8, *answer) << cli::FormatAddress(a);
        }
    }
}

class MaxMindReader {
public:
    // Status is kept so the destructor closes only a database that opened, and the test can check
    // it.
    explicit MaxMindReader(const std::string& path) { Status = MMDB_open(path.c_str(), MMDB_MODE_MMAP, &FDb); }
    ~MaxMindReader() {
        if (Status == MMDB_SUCCESS) MMDB_close(&FDb);
    }
    MaxMindReader(const MaxMindReader&) = delete;
    MaxMindReader& operator=(const MaxMindReader&) = delete;

    // The texts of `address`, with the data's offset, which is the same for
    // maps stored once.
    std::optional<std::pair<Texts, uint32_t>> Find(uint32_t address) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        // The address is held in host order; sockaddr_in wants network order.
        in.sin_addr.s_addr = htonl(address);
        int error = 0;
        MMDB_lookup_result_s found = MMDB_lookup_sockaddr(&FDb, reinterpret_cast<const sockaddr*>(&in), &error);
        EXPECT_EQ(error, MMDB_SUCCESS);
        if (!found.found_entry) return std::nullopt;
        // Equal offsets mean that two lookups reach the same stored data.
        return std::pair{Texts{String(found.entry, "region"), String(found.entry, "org")}, found.entry.offset};
    }

    const MMDB_metadata_s& Metadata() const { return FDb.metadata; }
    int Status;

private:
    static std::string String(MMDB_entry_s& entry, const char* key) {
        MMDB_entry_data_s data{};
        // Each key must be present as a UTF-8 string, or the expectations fail.
        EXPECT_EQ(MMDB_get_value(&entry, &data, key, nullptr), MMDB_SUCCESS);
        EXPECT_TRUE(data.has_data && data.type == MMDB_DATA_TYPE_UTF8_STRING) << key;
        return std::string(data.utf8_string, data.data_size);
    }

    MMDB_s FDb{};
};

TEST_F(ExportTest, MaxMindDbAnswersAsTheLibraryWithTheMetadataAsked) {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const ToolResult r = Export("mmdb", w.Path("out.mmdb"));
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");

    MaxMindReader reader(w.Path("out.mmdb"));
    ASSERT_EQ(reader.Status, MMDB_SUCCESS) << MMDB_strerror(reader.Status);
    const MMDB_metadata_s& m = reader.Metadata();
    EXPECT_EQ(m.binary_format_major_version, 2);
    EXPECT_EQ(m.binary_format_minor_version, 0);
    EXPECT_EQ(m.ip_version, 4);
    EXPECT_EQ(m.record_size, 24);
    EXPECT_STREQ(m.database_type, "QQWry");
    EXPECT_EQ(m.build_epoch, 1700000000u);
    ASSERT_EQ(m.languages.count, 1u);
    EXPECT_STREQ(m.languages.names[0], "zh-CN");
    ASSERT_EQ(m.description.count, 2u);
    // Only that both descriptions are non-empty is checked, not what they say.
    for (std::size_t i = 0; i < m.description.count; ++i) EXPECT_STRNE(m.description.descriptions[i]->description, "");

    const cli::Database library(db, cli::Encoding::Gbk);
    for (const uint32_t a : Probes()) {
        const auto found = reader.Find(a);
        const std::optional<Texts> answer = Answer(library, a);
        ASSERT_EQ(found.has_value(), answer.has_value()) << cli::FormatAddress(a);
        if (found) {
            EXPECT_EQ(found->first, *answer) << cli::FormatAddress(a);
        }
    }
    // Records 1, 7 and 8 hold one map.
    EXPECT_EQ(reader.Find(0x01000001)->second, reader.Find(0x01000150)->second);
    EXPECT_EQ(reader.Find(0x01000001)->second, reader.Find(0x010002F0)->second);
}

}  // namespace
