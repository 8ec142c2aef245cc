// The MaxMind DB writer's layouts, read back by libmaxminddb: the three
// record sizes, and the choice of the smallest that fits.
#include <gtest/gtest.h>
#include <maxminddb.h>


#include "AddressText.h"
#include "MmdbWriter.h"
#include "ToolRunner.h"

namespace {

using cli::mmdb::DataSection;

TEST(MmdbWriterTest, EveryRecordSizeReadsBackTheSameAnswers) {
    // The wider layouts show only with pointers of more than 24 bits: a
    // 16 MiB text first puts the maps used past them.
    for (const uint16_t size : {uint16_t{24}, uint16_t{28}, uint16_t{32}}) {
        SCOPED_TRACE(size);
        DataSection data;
        if (size > 24) data.AddMap({{"region", std::string(1u << 24, 'x')}});
        const uint32_t a = data.AddMap({{"region", "甲"}, {"org", "a"}});
        const uint32_t b = data.AddMap({{"region", "乙"}, {"org", "region"}});  // a value equal to a key
        EXPECT_EQ(data.AddMap({{"region", "甲"}, {"org", "a"}}), a);
        const std::vector<cli::mmdb::Range> ranges = {{0x00000000, 0x00000000, a}, {0x01020304, 0x0102FFFF, b},
                                                      {0x01030000, 0x7FFFFFFE, a}, {0x7FFFFFFF, 0x7FFFFFFF, b},
                                                      {0xFFFFFFFF, 0xFFFFFFFF, b}};
        const struct {
            uint32_t Address;
            const char* Region;  // null: no data
        } probes[] = {{0x00000000, "甲"}, {0x00000001, nullptr}, {0x01020303, nullptr}, {0x01020304, "乙"},
                      {0x0102FFFF, "乙"}, {0x01030000, "甲"},   {0x7FFFFFFE, "甲"},    {0x7FFFFFFF, "乙"},
                      {0x80000000, nullptr}, {0xFFFFFFFE, nullptr}, {0xFFFFFFFF, "乙"}};

        cli::mmdb::Layout layout;
        const std::string bytes =
            cli::mmdb::BuildIpv4Database(ranges, data, {"Test", {"en"}, {{"en", "t"}}, 1}, &layout, size == 32 ? 32 : 24);
        EXPECT_EQ(layout.RecordSize, size);
        tooltest::Workspace w;
        const std::string path = w.Write("t.mmdb", bytes);
        MMDB_s db{};
        ASSERT_EQ(MMDB_open(path.c_str(), MMDB_MODE_MMAP, &db), MMDB_SUCCESS);
        EXPECT_EQ(db.metadata.node_count, layout.NodeCount);
        for (const auto& p : probes) {
            const std::string text = cli::FormatAddress(p.Address);
            int gai = 0, error = 0;
            MMDB_lookup_result_s found = MMDB_lookup_string(&db, text.c_str(), &gai, &error);
            ASSERT_EQ(error, MMDB_SUCCESS) << text;
            ASSERT_EQ(found.found_entry, p.Region != nullptr) << text;
            if (!found.found_entry) continue;
            MMDB_entry_data_s value{};
            ASSERT_EQ(MMDB_get_value(&found.entry, &value, "region", nullptr), MMDB_SUCCESS);
            EXPECT_EQ(std::string(value.utf8_string, value.data_size), p.Region) << text;
        }
        MMDB_close(&db);
    }
}

TEST(MmdbWriterTest, RecordSizeIsTheSmallestThatHoldsTheLargestPointer) {
    // The largest value a record holds is node count + 16 + the data size - 1.
    EXPECT_EQ(cli::mmdb::SmallestRecordSize(1, 10), 24);
    EXPECT_EQ(cli::mmdb::SmallestRecordSize((1u << 24) - 16 - 10, 10), 24);
    EXPECT_EQ(cli::mmdb::SmallestRecordSize((1u << 24) - 16 - 10, 11), 28);
    EXPECT_EQ(cli::mmdb::SmallestRecordSize(1u << 28, 0), 32);
    EXPECT_EQ(cli::mmdb::SmallestRecordSize(uint64_t{1} << 32, 0), 0);
}

}  // namespace
