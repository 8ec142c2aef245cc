// The tool finds the record of an address itself in files of ascending
// disjoint ranges; it must give what the library's SearchIP gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "AddressText.h"
#include "Database.h"
#include "QQWryWriter.h"

namespace {

// Ranges of every size with gaps between them, cut where the first octet
// changes as real files are, so that every address has one holder or none.
std::vector<qqwry::WriterRecord> AscendingRanges(std::mt19937& random, std::size_t maxRecords) {
    // Built in ascending order, so a record's position in the vector is also its place in the file
    // that BuildDatabase writes.
    std::vector<qqwry::WriterRecord> records;
    // About one run in three starts at address 0; the others start somewhere in first octet 0,
    // since any value below 0x01000000 has a zero top byte.
    uint64_t next = random() % 3 == 0 ? 0 : random() % 0x01000000;
    while (next <= 0xFFFFFFFFu && records.size() < maxRecords) {
        // A length from 1 to 2^k addresses, with k drawn from 0 to 26, so ranges run from one
        // address up to 64 Mi.
        const uint64_t length = 1 + random() % (uint64_t{1} << (random() % 27));
        // The last address sharing next's first octet; for example, 0x0A123456 gives 0x0AFFFFFF.
        const uint64_t octetEnd = (next | 0xFFFFFF);
        // Clipping at octetEnd keeps every range inside one first octet.
        const uint64_t last = std::min<uint64_t>(next + length - 1, octetEnd);
        // The Region is the record's position as text and the Org is empty, so the Region check in
        // ExpectSameAsSearchIP can tell which record came back.
        records.push_back({static_cast<uint32_t>(next), static_cast<uint32_t>(last),
                           std::to_string(records.size()), ""});
        // Half the time the next range starts right after this one; otherwise a gap of up to
        // 0xFFFFF addresses is left.
        next = last + 1 + (random() % 2 ? 0 : random() % 0x100000);
    }
    return records;
}

class FindTest : public testing::Test {
protected:
    void TearDown() override { std::remove(FPath.c_str()); }

    cli::Database Open(const std::vector<qqwry::WriterRecord>& records) {
        // The temporary stream is flushed and closed at the end of this statement, before Database
        // opens the file.
        std::ofstream(FPath, std::ios::binary) << qqwry::BuildDatabase(records);
        return cli::Database(FPath);
    }

    static void ExpectSameAsSearchIP(const cli::Database& db, const std::vector<qqwry::WriterRecord>& records,
                                     std::mt19937& random, int randomProbes) {
        // The probes are both ends of the address space, then each range's edges and the addresses
        // just outside them; StartIP - 1 wraps to 0xFFFFFFFF when StartIP is 0.
        std::vector<uint32_t> probes{0, 0xFFFFFFFFu};
        for (const auto& r : records)
            for (uint32_t a : {r.StartIP, r.EndIP, r.StartIP - 1, r.EndIP + 1}) probes.push_back(a);
        for (int i = 0; i < randomProbes; ++i) probes.push_back(static_cast<uint32_t>(random()));
        for (uint32_t address : probes) {
            const TIPInfoRec* expected = SearchIP(cli::ToSearchValue(address));
            // Index 0 stands for no record, so the two answers compare equal when both find
            // nothing.
            const int32_t expectedIndex = expected ? expected->Index : 0;
            const TIPInfoRec* found = db.Find(address);
            // ASSERT stops at the first disagreement and names the address, so a bad round does
            // not flood the log.
            ASSERT_EQ(found ? found->Index : 0, expectedIndex) << cli::FormatAddress(address);
            if (found) {
                // Index k corresponds to records[k - 1], so this also checks that the text
                // returned belongs to the record that holds the address.
                EXPECT_EQ(found->Region, records[static_cast<std::size_t>(found->Index - 1)].Region);
            }
        }
    }

    // The process id in the name keeps test processes that run side by side from sharing one file.
    std::string FPath = testing::TempDir() + "norrith-find-" + std::to_string(::getpid()) + ".dat";
};

TEST_F(FindTest, AscendingFilesGiveTheLibrarysAnswer) {
    std::mt19937 random(11);
    for (int round = 0; round < 8; ++round) {
        const auto records = AscendingRanges(random, 3000);
        const cli::Database db = Open(records);
        // This guards that the rounds really exercise files that are ascending and disjoint.
        ASSERT_TRUE(db.AscendingAndDisjoint());
        ExpectSameAsSearchIP(db, records, random, 20000);
    }
}

TEST_F(FindTest, OtherFilesAreLeftToTheLibrary) {
    std::mt19937 random(12);
    // The library scans these, so they stay small.
    for (int round = 0; round < 3; ++round) {
        auto records = AscendingRanges(random, 300);
        // Shuffling the records and adding a range over all of first octet 1 is meant to produce a
        // file that AscendingAndDisjoint rejects; the next assertion checks that it does.
        std::shuffle(records.begin(), records.end(), random);
        records.push_back({0x01000000, 0x01FFFFFF, "overlapping", ""});
        const cli::Database db = Open(records);
        ASSERT_FALSE(db.AscendingAndDisjoint());
        ExpectSameAsSearchIP(db, records, random, 2000);
    }
}

}  // namespace
