/*
 * Builds the record lists that the lookup tests write into files, from fixed seeds or fixed
 * formulas so that every run gets the same bytes. PlainLookup gives the slow reference answer, and
 * ExpectRecord compares a handle's record with the writer's. Both number records from 1, with 0
 * meaning no record.
 */
#include "LookupLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace lookuplayouts {

// Texts cycle with n. Region is empty when n % 11 == 3 and Org is empty when n % 13 == 4, so n = 3
// gives "" and "org3.example.net", and n = 4 gives "Region4" and "".
WriterRecord Range(uint32_t first, uint32_t last, size_t n) {
    return {first, last, n % 11 == 3 ? "" : "Region" + std::to_string(n % 7),
            n % 13 == 4 ? "" : "org" + std::to_string(n % 5) + ".example.net"};
}

std::vector<WriterRecord> SampleLike() {
    std::mt19937 random(11);
    std::vector<WriterRecord> records;
    uint64_t at = 0;
    while (at <= UINT32_MAX) {
        // The width lies between size and 2·size − 1: a draw of 3 gives size 8 and 8 to 15
        // addresses. at is 64-bit, so stepping past UINT32_MAX ends the loop instead of wrapping
        // to 0.
        const uint64_t size = uint64_t{1} << (random() % 24);
        const uint64_t last = std::min<uint64_t>(at + size - 1 + random() % size, UINT32_MAX);
        records.push_back(Range(static_cast<uint32_t>(at), static_cast<uint32_t>(last), records.size()));
        at = last + 1;
    }
    return records;
}

std::vector<WriterRecord> WithGaps() {
    std::vector<WriterRecord> records;
    // Starts are 1000003 apart and widths are at most 96001, so the ranges stay ordered and
    // disjoint; i = 2 gives 2000006..2002006.
    for (uint32_t i = 1; i < 3000; ++i) records.push_back(Range(i * 1000003u, i * 1000003u + i % 97 * 1000, i));
    return records;
}

std::vector<WriterRecord> Unordered() {
    std::vector<WriterRecord> records = WithGaps();
    std::shuffle(records.begin(), records.end(), std::mt19937(5));
    return records;
}

std::vector<WriterRecord> Overlapping() {
    std::mt19937 random(3);  // 32-bit results
    std::vector<WriterRecord> records;
    for (size_t i = 0; i < 2000; ++i) {
        const auto first = static_cast<uint32_t>(random() % 0x10000000 * 16);
        records.push_back(Range(first, first + static_cast<uint32_t>(random() % (1u << 22)), i));
    }
    // Appends a copy of the 18th record as the last one, which PlainLookup never returns because
    // the earlier copy matches first.
    records.push_back(records[17]);
    return records;
}

std::vector<WriterRecord> Nested() {
    std::vector<WriterRecord> records;
    for (uint32_t i = 0; i < 500; ++i) records.push_back(Range(i * 0x100000 + 0x1000, i * 0x100000 + 0x1FFF, i));
    records.push_back(Range(0, UINT32_MAX, 500));
    return records;
}

std::vector<WriterRecord> ManySingles() {
    std::vector<WriterRecord> records{Range(0, 0x0A00FFFF, 0)};
    for (uint32_t a = 0x0A010000; a < 0x0A010000 + 3000; ++a) records.push_back(Range(a, a, a));
    records.push_back(Range(0x0A020000, UINT32_MAX, 1));
    return records;
}

std::vector<WriterRecord> FirstOf(std::vector<WriterRecord> records, size_t count) {
    records.resize(count);
    return records;
}

uint32_t PlainLookup(const std::vector<WriterRecord>& records, uint32_t address) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].StartIP <= address && address <= records[i].EndIP) return static_cast<uint32_t>(i + 1);
    return 0;
}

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

}  // namespace lookuplayouts
