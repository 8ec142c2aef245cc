// Lookups through a handle against a plain reading of every range, at both
// ends of every range and just outside them, on the layouts files come in:
// the record, its range and its texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LookupLayouts.h"
#include "QQWryWriter.h"
#include "norrith.h"

namespace {

using namespace lookuplayouts;

// One parameter of the suite. Name becomes the test's suffix through the naming lambda, so it may
// hold only letters, digits and underscores.
struct TLayout {
    const char* Name;
    std::vector<WriterRecord> Records;
};

class LookupTable : public testing::TestWithParam<TLayout> {};

TEST_P(LookupTable, AgreesWithAPlainReadingAtEveryRangesEnds) {
    const std::vector<WriterRecord>& records = GetParam().Records;
    // bytes stays in scope until norrith_close below.
    const std::string bytes = qqwry::BuildDatabase(records);
    norrith_db* db = nullptr;
    ASSERT_EQ(norrith_open_memory(bytes.data(), bytes.size(), NORRITH_GBK, &db, nullptr, 0), NORRITH_OK);

    std::vector<uint32_t> probes;
    // Four probes per record: both ends and one address outside each. The outside ones wrap in 32
    // bits, so StartIP 0 probes UINT32_MAX and EndIP UINT32_MAX probes 0.
    for (const WriterRecord& r : records)
        for (const uint32_t a : {r.StartIP, r.EndIP, r.StartIP - 1, r.EndIP + 1}) probes.push_back(a);
    std::vector<norrith_record> batch(probes.size());
    size_t expectedHolders = 0;
    // The first lookup of a handle reads every record, the later ones the table.
    for (size_t i = 0; i < probes.size(); ++i) {
        const uint32_t expected = PlainLookup(records, probes[i]);
        // Counts the probes that some record holds, which is what norrith_lookup_many must return
        // for the same list.
        expectedHolders += expected != 0;
        norrith_record one{};
        const std::string where = GetParam().Name + std::string(" ") + std::to_string(probes[i]);
        ASSERT_EQ(norrith_lookup(db, probes[i], &one), expected != 0) << where;
        if (expected != 0) ExpectRecord(one, records, expected, where);
        // ExpectRecord's ASSERT only leaves the helper, so the loop stops here after the first
        // failing probe.
        if (testing::Test::HasFailure()) break;
    }
    // The batch runs on the handle that the single lookups have already used.
    EXPECT_EQ(norrith_lookup_many(db, probes.data(), probes.size(), batch.data()), expectedHolders);
    for (size_t i = 0; i < probes.size() && !testing::Test::HasFailure(); ++i) {
        ExpectRecord(batch[i], records, PlainLookup(records, probes[i]),
                     GetParam().Name + std::string(" batch ") + std::to_string(probes[i]));
        if (batch[i].index == 0) {
            // A probe that no record holds must still get readable empty texts, not null pointers.
            EXPECT_TRUE(!*batch[i].region && !*batch[i].org) << GetParam().Name << " batch " << probes[i];
        }
    }
    norrith_close(db);
}

// The "few_" layouts keep the first 40 or 120 records, so small files meet the same checks; "one"
// is a file of a single address.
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
