// Lookups through a handle against a plain reading of every range, at both
// ends of every range and just outside them, on the layouts files come in:
// the record, its range and its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "norrith.h"

namespace {

using qqwry::WriterRecord;

// Texts repeat, and pairs of them, so that the writer reaches most of them
// through redirects; some are empty.
WriterRecord Range(uint32_t first, uint32_t last, size_t n) {
    return {first, last, n % 11 == 3 ? "" : "Region" + std::to_string(n % 7),
            n % 13 == 4 ? "" : "org" + std::to_string(n % 5) + ".example.net"};
}

// Ranges that cover every address, of sizes from one address to millions,
// as a sample built from a country table is.
std::vector<WriterRecord> SampleLike() {
    std::mt19937 random(11);
    std::vector<WriterRecord> records;
    uint64_t at = 0;
    while (at <= UINT32_MAX) {
        const uint64_t size = uint64_t{1} << (random() % 24);
        const uint64_t last = std::min<uint64_t>(at + size - 1 + random() % size, UINT32_MAX);
        records.push_back(Range(static_cast<uint32_t>(at), static_cast<uint32_t>(last), records.size()));
        at = last + 1;
    }
    return records;
}

std::vector<WriterRecord> WithGaps() {
    std::vector<WriterRecord> records;
    for (uint32_t i = 1; i < 3000; ++i) records.push_back(Range(i * 1000003u, i * 1000003u + i % 97 * 1000, i));
    return records;
}

std::vector<WriterRecord> Unordered() {
    std::vector<WriterRecord> records = WithGaps();
    std::shuffle(records.begin(), records.end(), std::mt19937(5));
    return records;
}

// Ranges crossing and repeating others, in no order.
std::vector<WriterRecord> Overlapping() {
    std::mt19937 random(3);  // 32-bit results
    std::vector<WriterRecord> records;
    for (size_t i = 0; i < 2000; ++i) {
        const auto first = static_cast<uint32_t>(random() % 0x10000000 * 16);
        records.push_back(Range(first, first + static_cast<uint32_t>(random() % (1u << 22)), i));
    }
    records.push_back(records[17]);
    return records;
}

// Ranges nested in later ones split those into more runs than there are
// records.
std::vector<WriterRecord> Nested() {
    std::vector<WriterRecord> records;
    for (uint32_t i = 0; i < 500; ++i) records.push_back(Range(i * 0x100000 + 0x1000, i * 0x100000 + 0x1FFF, i));
    records.push_back(Range(0, UINT32_MAX, 500));
    return records;
}

// Single addresses side by side in one /16, among wider neighbours.
std::vector<WriterRecord> ManySingles() {
    std::vector<WriterRecord> records{Range(0, 0x0A00FFFF, 0)};
    for (uint32_t a = 0x0A010000; a < 0x0A010000 + 3000; ++a) records.push_back(Range(a, a, a));
    records.push_back(Range(0x0A020000, UINT32_MAX, 1));
    return records;
}

// The first `count` records of `records`: files too small for a table,
// which bisect their index or their runs instead.
std::vector<WriterRecord> FirstOf(std::vector<WriterRecord> records, size_t count) {
    records.resize(count);
    return records;
}

// The first record in index order that holds `address`, or 0.
uint32_t PlainLookup(const std::vector<WriterRecord>& records, uint32_t address) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].StartIP <= address && address <= records[i].EndIP) return static_cast<uint32_t>(i + 1);
    return 0;
}

// A record given, as the writer's record it must be.
void ExpectRecord(const norrith_record& got, const std::vector<WriterRecord>& records, uint32_t index,
                  const std::string& where) {
    ASSERT_EQ(got.index, index) << where;
    if (index == 0) return;
    const WriterRecord& r = records[index - 1];
    EXPECT_EQ(got.first, r.StartIP) << where;
    EXPECT_EQ(got.last, r.EndIP) << where;
    EXPECT_EQ(got.region, r.Region) << where;
    EXPECT_EQ(got.org, r.Org) << where;
}

struct TLayout {
    const char* Name;
    std::vector<WriterRecord> Records;
};

class LookupTable : public testing::TestWithParam<TLayout> {};

TEST_P(LookupTable, AgreesWithAPlainReadingAtEveryRangesEnds) {
    const std::vector<WriterRecord>& records = GetParam().Records;
    const std::string bytes = qqwry::BuildDatabase(records);
    norrith_db* db = nullptr;
    ASSERT_EQ(norrith_open_memory(bytes.data(), bytes.size(), NORRITH_GBK, &db, nullptr, 0), NORRITH_OK);

    std::vector<uint32_t> probes;
    for (const WriterRecord& r : records)
        for (const uint32_t a : {r.StartIP, r.EndIP, r.StartIP - 1, r.EndIP + 1}) probes.push_back(a);
    std::vector<norrith_record> batch(probes.size());
    size_t expectedHolders = 0;
    // The first lookup of a handle reads every record, the later ones the table.
    for (size_t i = 0; i < probes.size(); ++i) {
        const uint32_t expected = PlainLookup(records, probes[i]);
        expectedHolders += expected != 0;
        norrith_record one{};
        const std::string where = GetParam().Name + std::string(" ") + std::to_string(probes[i]);
        ASSERT_EQ(norrith_lookup(db, probes[i], &one), expected != 0) << where;
        if (expected != 0) ExpectRecord(one, records, expected, where);
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(norrith_lookup_many(db, probes.data(), probes.size(), batch.data()), expectedHolders);
    for (size_t i = 0; i < probes.size() && !testing::Test::HasFailure(); ++i) {
        ExpectRecord(batch[i], records, PlainLookup(records, probes[i]),
                     GetParam().Name + std::string(" batch ") + std::to_string(probes[i]));
        if (batch[i].index == 0) {
            EXPECT_TRUE(!*batch[i].region && !*batch[i].org) << GetParam().Name << " batch " << probes[i];
        }
    }
    norrith_close(db);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LookupTable,
                         testing::Values(TLayout{"sample", SampleLike()}, TLayout{"unordered", Unordered()},
                                         TLayout{"overlapping", Overlapping()}, TLayout{"nested", Nested()},
                                         TLayout{"one", {Range(0x01020304, 0x01020304, 0)}},
                                         TLayout{"gaps", WithGaps()}, TLayout{"singles", ManySingles()},
                                         TLayout{"few_gaps", FirstOf(WithGaps(), 40)},
                                         TLayout{"few_unordered", FirstOf(Unordered(), 40)},
                                         TLayout{"few_overlapping", FirstOf(Overlapping(), 120)}),
                         [](const testing::TestParamInfo<TLayout>& layout) { return std::string(layout.param.Name); });

}  // namespace
