// The address table against a plain binary search over the same runs, at the
// first and last address of every run and one past each side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lookup/AddressTable.h"

namespace {

using norrith::TAddressTable;

// Runs as two parallel vectors: run i holds every address from Starts[i] up to one below Starts[i
// + 1], and the last run reaches 0xFFFFFFFF. Owner and Probes need Starts strictly ascending and
// Starts[0] equal to 0, so that every address falls in some run.
struct TRuns {
    std::vector<uint32_t> Starts;
    std::vector<uint32_t> Owners;

    void Add(uint32_t start, uint32_t owner) {
        Starts.push_back(start);
        Owners.push_back(owner);
    }
    uint32_t Owner(uint32_t address) const {
        // upper_bound finds the first start above the address, and the run before it holds the
        // address. With Starts {0, 0x0A000000}, address 0x0A000000 gives position 2, so Owners[1]
        // answers, while 0x09FFFFFF gives position 1 and Owners[0].
        return Owners[static_cast<size_t>(std::upper_bound(Starts.begin(), Starts.end(), address) - Starts.begin()) - 1];
    }
    // Each run's first and last address and their neighbours outside it.
    std::vector<uint32_t> Probes() const {
        std::vector<uint32_t> probes;
        for (size_t i = 0; i < Starts.size(); ++i) {
            // The last run has no next start, so it ends at the top of the address space. For a
            // run starting at 0, Starts[i] - 1 is 0xFFFFFFFF, and the top run's last + 1 is 0.
            const uint32_t last = i + 1 < Starts.size() ? Starts[i + 1] - 1 : 0xFFFFFFFFu;
            for (const uint32_t a : {Starts[i] - 1, Starts[i], last, last + 1}) probes.push_back(a);  // wraps at the ends
        }
        return probes;
    }
};

// The runs handed over a few at a time, fewer than asked for, as a reader of
// a file's index might.
std::unique_ptr<TAddressTable> BuildInPieces(const TRuns& runs) {
    // `at` is how many runs have been handed over so far. `turn` cycles the size of each piece
    // through 1 to 7, so pieces end at varied places in the runs.
    size_t at = 0, turn = 0;
    // The count given is three more than there are runs. The test of BuildFrom further down shows
    // that runs past the count given are left out, so here every run gets in.
    return TAddressTable::BuildFrom(runs.Starts.size() + 3, [&](uint32_t* starts, uint32_t* owners, size_t room) {
        // The size of each piece is the least of the room offered, the runs still left and the
        // turn's size. Once every run has been handed over, this is 0.
        const size_t n = std::min({room, runs.Starts.size() - at, 1 + turn++ % 7});
        std::copy_n(runs.Starts.begin() + static_cast<std::ptrdiff_t>(at), n, starts);
        std::copy_n(runs.Owners.begin() + static_cast<std::ptrdiff_t>(at), n, owners);
        at += n;
        return n;
    });
}

// Each probe is checked four ways against the plain binary search: Find, FindPortable, one batch
// FindMany over all probes, and Find on the table built in pieces.
void ExpectSameAnswers(const TRuns& runs) {
    const auto table = TAddressTable::Build(runs.Starts.data(), runs.Owners.data(), runs.Starts.size());
    const auto inPieces = BuildInPieces(runs);
    ASSERT_TRUE(table);
    ASSERT_TRUE(inPieces);
    const std::vector<uint32_t> probes = runs.Probes();
    std::vector<uint32_t> many(probes.size());
    table->FindMany(probes.data(), probes.size(), many.data());
    size_t wrong = 0;
    // Checking stops after five wrong addresses, so a broken table gives a short report instead of
    // one line per probe.
    for (size_t i = 0; i < probes.size() && wrong < 5; ++i) {
        const uint32_t expected = runs.Owner(probes[i]);
        const bool right = table->Find(probes[i]) == expected && table->FindPortable(probes[i]) == expected &&
                           many[i] == expected && inPieces->Find(probes[i]) == expected;
        // All four answers are printed, so the message shows which way of looking up went wrong.
        EXPECT_TRUE(right) << "address " << std::hex << probes[i] << ": expected " << std::dec << expected
                           << ", Find " << table->Find(probes[i]) << ", FindPortable "
                           << table->FindPortable(probes[i]) << ", FindMany " << many[i] << ", built in pieces "
                           << inPieces->Find(probes[i]);
        wrong += !right;
    }
}

// A single run starting at 0 gives every address the same owner.
TRuns OneRun(uint32_t owner) {
    TRuns runs;
    runs.Add(0, owner);
    return runs;
}

// Records of `size` addresses every `stride`, owner 0 between them.
TRuns RunsWithGaps(uint32_t first, uint32_t size, uint32_t stride, uint32_t records) {
    TRuns runs;
    // A nonzero first start needs a run of owner 0 from address 0, which TRuns requires. Each
    // record adds two starts, its own and the one where owner 0 resumes. With first 0x01000000,
    // size 0x100 and stride 0x1000, record 1 covers 0x01000000 to 0x010000FF, owner 0 holds
    // 0x01000100 to 0x01000FFF, and record 2 starts at 0x01001000.
    if (first != 0) runs.Add(0, 0);
    for (uint32_t i = 0; i < records; ++i) {
        runs.Add(first + i * stride, i + 1);
        runs.Add(first + i * stride + size, 0);
    }
    return runs;
}

// `count` single addresses from the first of 10.1.0.0/16 on, the /16's rest
// and everything around it in one run each.
TRuns SingleAddressesInOneSlash16(uint32_t count) {
    TRuns runs;
    runs.Add(0, 1);
    // Single address i gets owner i + 2, so no two neighbours share an owner, and the run from 0
    // keeps owner 1.
    for (uint32_t i = 0; i < count; ++i) runs.Add(0x0A010000u + i, i + 2);
    // With all 0x10000 addresses taken, the rest of the /16 is empty. Adding it would put a second
    // start at 0x0A020000.
    if (count < 0x10000) runs.Add(0x0A010000u + count, count + 2);
    runs.Add(0x0A020000u, 7);
    return runs;
}

TRuns RandomRuns(uint32_t seed, size_t count, uint32_t owners) {
    std::mt19937 random(seed);
    std::vector<uint32_t> starts(count);
    for (uint32_t& s : starts) s = static_cast<uint32_t>(random());
    // Forcing one start to 0 before sorting makes the runs begin at address 0.
    starts[0] = 0;
    std::sort(starts.begin(), starts.end());
    // Sorting and removing duplicates give the strictly ascending starts that TRuns needs.
    // Duplicates are dropped, so fewer than `count` runs can remain.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    TRuns runs;
    // Owners are drawn from 0 to owners - 1, so neighbouring runs can share an owner. With 3
    // owners, many do.
    for (const uint32_t s : starts) runs.Add(s, static_cast<uint32_t>(random() % owners));
    return runs;
}

struct TCase {
    std::string Name;
    TRuns Runs;
};

class AddressTableTest : public testing::TestWithParam<TCase> {};

// The same check runs once for each case below.
TEST_P(AddressTableTest, AnswersAsABinarySearchAtEveryRunsEdges) { ExpectSameAnswers(GetParam().Runs); }

// The last argument names each test after its case's Name, so gtest needs every Name to be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, AddressTableTest,
    testing::Values(
        TCase{"OneRun", OneRun(5)},
        TCase{"OneRunOfNoRecord", OneRun(0)},
        TCase{"GapsBetweenSmallRecords", RunsWithGaps(0x01000000u, 0x100, 0x1000, 3000)},
        TCase{"GapsOfOneAddress", RunsWithGaps(0, 0xFFFF, 0x10000, 0x10000 - 1)},
        TCase{"LastAddressAlone", [] {
                  TRuns runs = OneRun(3);
                  // A run of the single top address. Its probes include last + 1, which wraps to
                  // 0.
                  runs.Add(0xFFFFFFFFu, 4);
                  return runs;
              }()},
        // Vector reads of one and two blocks, and the halving before them.
        TCase{"FifteenSingleAddressesInASlash16", SingleAddressesInOneSlash16(15)},
        TCase{"SixteenSingleAddressesInASlash16", SingleAddressesInOneSlash16(16)},
        TCase{"SeventeenSingleAddressesInASlash16", SingleAddressesInOneSlash16(17)},
        TCase{"ThousandSingleAddressesInASlash16", SingleAddressesInOneSlash16(1000)},
        TCase{"EverySingleAddressOfASlash16", SingleAddressesInOneSlash16(0x10000)},
        // Runs of 1.5 /16s: each /16 starts inside a run of the one before.
        TCase{"RunsAcrossSlash16s", RunsWithGaps(0x00018000u, 0x18000, 0x30000, 0x5000)},
        TCase{"NeighboursOfOneOwner", [] {
                  TRuns runs = OneRun(0);
                  // Runs 0x3000 apart get owners i / 4 + 1: 1, 1, 1, 1, 2, and so on. Each four
                  // neighbouring runs have one owner.
                  for (uint32_t i = 0; i < 40; ++i) runs.Add(0x0A000000u + i * 0x3000, i / 4 + 1);
                  return runs;
              }()},
        // Owners 0xFFFE apart in one /16, then 0xFFFF apart in the next.
        TCase{"OwnersFarApartInASlash16", [] {
                  TRuns runs;
                  for (const auto& [start, owner] : {std::pair<uint32_t, uint32_t>{0, 100},
                                                     {0x0A000010u, 100 + 0xFFFE}, {0x0A000020u, 0},
                                                     {0x0A010000u, 7}, {0x0A010010u, 7 + 0xFFFF}, {0x0A020000u, 0}})
                      runs.Add(start, owner);
                  return runs;
              }()},
        TCase{"RandomSparse", RandomRuns(1, 2000, 1000)},
        TCase{"RandomDense", RandomRuns(2, 600000, 400000)},
        TCase{"RandomFewOwners", RandomRuns(3, 200000, 3)}),
    [](const testing::TestParamInfo<TCase>& param) { return param.param.Name; });

TEST(AddressTableEmptyTest, NoRunsAnswerNoRecordEverywhere) {
    const auto table = TAddressTable::Build(nullptr, nullptr, 0);
    ASSERT_TRUE(table);
    const uint32_t addresses[] = {0, 0x0A000001u, 0xFFFFFFFFu};
    // The outputs start at 1, so the test also sees FindMany write the 0 rather than leave the
    // slot alone.
    uint32_t many[3] = {1, 1, 1};
    table->FindMany(addresses, 3, many);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table->Find(addresses[i]), 0u);
        EXPECT_EQ(many[i], 0u);
    }
}

TEST(AddressTableFromPiecesTest, LeavesOutRunsPastTheMostItWasTold) {
    TRuns runs = OneRun(1);
    runs.Add(0x0A000000u, 2);
    runs.Add(0x0B000000u, 3);
    // The mutable init-capture keeps the position between calls. The count given is 2, while three
    // runs are offered.
    const auto table = TAddressTable::BuildFrom(2, [&, at = size_t{0}](uint32_t* starts, uint32_t* owners, size_t room) mutable {
        const size_t n = std::min(room, runs.Starts.size() - at);
        std::copy_n(runs.Starts.begin() + static_cast<std::ptrdiff_t>(at), n, starts);
        std::copy_n(runs.Owners.begin() + static_cast<std::ptrdiff_t>(at), n, owners);
        at += n;
        return n;
    });
    ASSERT_TRUE(table);
    // Only the runs from 0 and from 0x0A000000 are kept, so 0x0B000000 still falls in the run of
    // owner 2.
    EXPECT_EQ(table->Find(0x09FFFFFFu), 1u);
    EXPECT_EQ(table->Find(0x0B000000u), 2u);
}

// A file as current ones are: 400,000 records in address order that cover
// the address space. The lookup's budget is 8 bytes a record.
TEST(AddressTableMemoryTest, HoldsAnOrderedFileInEightBytesARecord) {
    TRuns runs = RandomRuns(4, 400000, 1);
    // RandomRuns with one owner gives owner 0 to every run, so each run is renumbered to an owner
    // of its own, i + 1.
    for (size_t i = 0; i < runs.Owners.size(); ++i) runs.Owners[i] = static_cast<uint32_t>(i + 1);
    const auto table = TAddressTable::Build(runs.Starts.data(), runs.Owners.data(), runs.Starts.size());
    ASSERT_TRUE(table);
    // The budget counts the runs left after removing duplicates, not the 400,000 asked for.
    EXPECT_LE(table->MemoryBytes(), 8 * runs.Starts.size());
}

}  // namespace
