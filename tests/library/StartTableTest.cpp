// The start table against a plain binary search over the same starts, at
// each start, one address before it and the last address of each /16.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lookup/PackedSlot.h"
#include "lookup/StartTable.h"

namespace {

using norrith::TAnswerSlot;
using norrith::TStartTable;

// The number of the last start at or below `address` (1-based), or 0.
uint32_t LastAtOrBelow(const std::vector<uint32_t>& starts, uint32_t address) {
    return static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), address) - starts.begin());
}

void ExpectSameAnswers(const std::vector<uint32_t>& starts) {
    const auto table = TStartTable::Allocate(static_cast<int32_t>(starts.size()));
    ASSERT_TRUE(table);
    for (const uint32_t start : starts) table->Add(start);
    table->Finish();
    std::vector<uint32_t> probes{0, 0xFFFFFFFFu};
    for (const uint32_t start : starts)
        for (const uint32_t a : {start - 1, start, start | 0xFFFFu}) probes.push_back(a);  // wraps at 0
    size_t wrong = 0;
    for (size_t i = 0; i < probes.size() && wrong < 5; ++i) {
        const uint32_t address = probes[i];
        const uint32_t expected = LastAtOrBelow(starts, address);
        // What a lookup fetches beside the lows must hold the answer.
        uint32_t below = 0, last = 0;
        const uint32_t found = table->Find(address, [&](uint32_t b, uint32_t l) { below = b, last = l; });
        // Only crowded /16s are left to Find.
        uint32_t amongFew = 0;
        const bool few = table->FindAmongFew(address, [](uint32_t, uint32_t) {}, amongFew);
        const bool right = found == expected && table->FindPortable(address) == expected && below <= found &&
                           found <= last && few == (last - below <= norrith::kVectorLows) && (!few || amongFew == expected);
        EXPECT_TRUE(right) << "address " << std::hex << address << ": expected " << std::dec << expected << ", Find "
                           << found << " in " << below << ".." << last << ", FindPortable "
                           << table->FindPortable(address);
        wrong += !right;
    }
}

TEST(StartTable, AnswersAsABinarySearchDoes) {
    std::mt19937 random(7);
    std::vector<uint32_t> spread;  // a few starts in most /16s, many /16s with none
    for (uint64_t a = 0x100; a <= 0xFFFFFFFFu; a += 1 + random() % 0x40000) spread.push_back(static_cast<uint32_t>(a));
    std::vector<uint32_t> dense;  // one /16 split into single addresses, around it wide ranges
    dense.push_back(0);
    for (uint32_t a = 0x0A010000; a <= 0x0A01FFFF; ++a) dense.push_back(a);
    dense.push_back(0x0A020000);
    std::vector<uint32_t> partlyDense{5, 0x0A010000};  // just over one vector's reach, then halving
    for (uint32_t a = 0x0A010001; a < 0x0A010000 + 17; ++a) partlyDense.push_back(a);
    partlyDense.push_back(0xFFFFFFFFu);

    const struct {
        std::string Name;
        std::vector<uint32_t> Starts;
    } cases[] = {
        {"no starts", {}},
        {"one start at 0", {0}},
        {"one start past 0", {0x12345678}},
        {"the last address", {0, 0xFFFFFFFFu}},
        {"either side of a /16 edge", {0x0000FFFF, 0x00010000, 0x0001FFFF, 0x00020000}},
        {"spread", spread},
        {"dense", dense},
        {"seventeen in one /16", partlyDense},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSameAnswers(c.Starts);
    }
}

// A packed slot expands with the low half the table holds to the slot it was
// made from: starts on either side of /16 edges, addresses found in a later
// /16 than their record's start, offsets up to 24 bits, the empty text's
// among them.
TEST(StartTable, PackedSlotsExpandWithTheLowsItHolds) {
    const std::vector<uint32_t> starts{0, 0xFFFF, 0x10000, 0x0A01FFFF, 0x0B000000, 0x0B00FFFE, 0xFFFFFFFFu};
    const auto table = TStartTable::Allocate(static_cast<int32_t>(starts.size()));
    ASSERT_TRUE(table);
    for (const uint32_t start : starts) table->Add(start);
    table->Finish();
    std::vector<TAnswerSlot> slots(starts.size() + 1);
    std::vector<norrith::TPackedSlot> packed(slots.size());
    const uint32_t offsets[] = {0, 1, 0x123456, 0xFFFFFE, 0xFFFFFF};  // the last as the empty text of the largest image
    for (uint32_t r = 1; r <= starts.size(); ++r) {
        const uint32_t last = r < starts.size() ? starts[r] - 1 : 0xFFFFFFFFu;
        slots[r] = {starts[r - 1], last, offsets[r % 5], offsets[(r + 2) % 5]};
        packed[r] = norrith::PackSlot(slots[r]);
    }
    std::vector<uint32_t> probes;
    for (const uint32_t start : starts)
        for (const uint32_t a : {start, start | 0xFFFFu, start + 0x10000u, start + 0x123456u}) probes.push_back(a);
    for (const uint32_t address : probes) {
        const uint32_t found = table->Find(address);
        ASSERT_NE(found, 0u);
        const TAnswerSlot got = norrith::ExpandSlot(packed[found], table->Low(found));
        const TAnswerSlot& want = slots[found];
        EXPECT_TRUE(got.First == want.First && got.Last == want.Last && got.Region == want.Region &&
                    got.Org == want.Org)
            << "address " << std::hex << address << ", record " << std::dec << found << ": first " << std::hex
            << got.First << ", last " << got.Last << ", region " << got.Region << ", org " << got.Org;
    }
}

}  // namespace
