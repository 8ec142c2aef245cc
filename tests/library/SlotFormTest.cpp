// The two forms of answer slots: packed for an ordered file whose image is
// below the limit, full at the limit and above, and full again for a file
// whose order does not hold. Whichever a handle built, it answers exactly as
// before it built any: the same ranges, the same text pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Handle.h"
#include "LookupLayouts.h"
#include "QQWryWriter.h"
#include "norrith.h"

namespace {

using namespace lookuplayouts;
using norrith::TLookup;

bool SameRecord(const norrith_record& a, const norrith_record& b) {
    return a.index == b.index && a.first == b.first && a.last == b.last && a.region == b.region && a.org == b.org;
}

// The packed form's limit, set for one case and put back after it.
class TPackedLimit {
public:
    explicit TPackedLimit(int32_t limit) { TLookup::PackedImageLimit.store(limit); }
    ~TPackedLimit() { TLookup::PackedImageLimit.store(norrith::kPackedImageLimit); }
    TPackedLimit(const TPackedLimit&) = delete;
    TPackedLimit& operator=(const TPackedLimit&) = delete;
};

// A handle of `bytes` answers alike before and after it prepares, with
// slots of `slotSize` bytes: every record by number, and the ends of every
// range and the addresses just outside them, one by one and in a batch.
void ExpectSameAnswersOnceBuilt(const std::string& bytes, const std::vector<WriterRecord>& records, unsigned flags,
                                size_t slotSize) {
    norrith_db* db = nullptr;
    ASSERT_EQ(norrith_open_memory(bytes.data(), bytes.size(), flags, &db, nullptr, 0), NORRITH_OK);
    // Read from the file: no lookup has prepared anything yet.
    std::vector<norrith_record> read(records.size() + 1);
    for (uint32_t i = 1; i <= records.size(); ++i) ASSERT_TRUE(norrith_get(db, i, &read[i]));
    for (uint32_t i = 1; i <= records.size(); ++i) ExpectRecord(read[i], records, i, "read " + std::to_string(i));
    norrith_record r;
    for (int turn = 0; turn < 2; ++turn) norrith_lookup(db, 0x01020304u, &r);  // the second prepares
    EXPECT_EQ(db->Lookup.SlotSize(), slotSize);

    for (uint32_t i = 1; i <= records.size(); ++i) {
        ASSERT_TRUE(norrith_get(db, i, &r));
        EXPECT_TRUE(SameRecord(r, read[i])) << "norrith_get " << i;
        // A GBK handle's empty texts are the library's one empty text.
        const bool gbk = flags == NORRITH_GBK;
        EXPECT_TRUE(!gbk || !records[i - 1].Region.empty() || r.region == norrith::EmptyText) << "Region " << i;
        EXPECT_TRUE(!gbk || !records[i - 1].Org.empty() || r.org == norrith::EmptyText) << "Org " << i;
    }
    std::vector<uint32_t> probes;
    for (const WriterRecord& w : records)
        for (const uint32_t a : {w.StartIP, w.EndIP, w.StartIP - 1, w.EndIP + 1}) probes.push_back(a);
    std::vector<norrith_record> batch(probes.size());
    norrith_lookup_many(db, probes.data(), probes.size(), batch.data());
    for (size_t k = 0; k < probes.size() && !testing::Test::HasFailure(); ++k) {
        const uint32_t expected = PlainLookup(records, probes[k]);
        const norrith_record want =
            expected ? read[expected] : norrith_record{0, 0, 0, norrith::EmptyText, norrith::EmptyText};
        norrith_record one{};
        EXPECT_EQ(norrith_lookup(db, probes[k], &one), expected != 0) << probes[k];
        EXPECT_TRUE(expected == 0 || SameRecord(one, want)) << "norrith_lookup " << probes[k];
        EXPECT_TRUE(SameRecord(batch[k], want)) << "norrith_lookup_many " << probes[k];
    }
    norrith_close(db);
}

TEST(SlotForm, PackedBelowTheImageLimitFullFromItAndForUnorderedFiles) {
    const struct {
        const char* Name;
        std::vector<WriterRecord> Records;
        bool Ordered;
    } layouts[] = {
        // Wide ranges, so that many addresses lie in another /16 than their
        // record's start; empty Regions and Orgs among them.
        {"sample", SampleLike(), true},
        {"gaps", WithGaps(), true},
        // A /16 crowded past what one vector count reads.
        {"singles", ManySingles(), true},
        {"unordered", Unordered(), false},
        {"overlapping", Overlapping(), false},
    };
    for (const auto& layout : layouts) {
        const std::string bytes = qqwry::BuildDatabase(layout.Records);
        const auto size = static_cast<int32_t>(bytes.size());
        const struct {
            const char* Name;
            int32_t Limit;
            bool Packs;
        } limits[] = {
            {"the image just below the limit", size + 1, layout.Ordered},
            {"the image at the limit", size, false},
            {"the library's limit", norrith::kPackedImageLimit, layout.Ordered},
        };
        for (const auto& limit : limits) {
            const TPackedLimit setLimit(limit.Limit);
            for (const unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
                SCOPED_TRACE(std::string(layout.Name) + ", " + limit.Name +
                             (flags == NORRITH_UTF8 ? ", UTF-8" : ", GBK"));
                ExpectSameAnswersOnceBuilt(bytes, layout.Records, flags,
                                           limit.Packs ? sizeof(norrith::TPackedSlot) : sizeof(norrith::TAnswerSlot));
            }
        }
    }
}

}  // namespace
