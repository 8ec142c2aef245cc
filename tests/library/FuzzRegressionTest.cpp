// Faults found while fuzzing the library and checking its resource bounds, kept as tests.
#include "LibraryFixture.h"

#include "FetchedTexts.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// Starts on and between the halves of two-byte characters, with a lead byte
// whose second byte is no trail byte, and a lone lead byte at the end.
const std::string kRun = "a\xB0\xA1" "B\xB1\x61" "c\x81\x7F" "\xB0\xA1" "ab\xFE" "AB\xB0"s;

// One record for each tail of kRun (record i's Region is kRun from byte i
// on, its Org "O"), their index entries in the order given.
std::string TailsFile(const std::vector<uint32_t>& order) {
    const auto count = static_cast<uint32_t>(order.size());
    const uint32_t runAt = 9 + 7 * count + 4;
    std::string bytes = Header(9, 9 + 7 * (count - 1)) + "\0"s;
    for (uint32_t tail : order) bytes += Entry(tail << 24, runAt - 4 + tail);
    return bytes + U32(0xFFFFFFFF) + kRun + "\0O\0"s;
}

// Records that reach one run of text "LONG" + GBK + "text" in every way:
// inline, by a move redirect to its start or into it (both then read the Org
// after the run), by a return redirect into it (an Org of its own), and
// several index entries naming the same record.
std::string SharedRunFile() {
    const std::string run = "LONG\xB0\xA1text"s;
    const uint32_t r1 = 8, r2 = r1 + 4 + static_cast<uint32_t>(run.size()) + 1 + 3, r3 = r2 + 8, r4 = r3 + 11;
    const std::string records = U32(0xFFFFFFFF) + run + "\0O1\0"s +          // r1: inline
                                U32(0xFFFFFFFF) + "\x01"s + U24(r1 + 9) +      // r2: move into the run
                                U32(0xFFFFFFFF) + "\x02"s + U24(r1 + 10) + "O2\0"s +  // r3: return into it
                                U32(0xFFFFFFFF) + "\x01"s + U24(r1 + 4);       // r4: move to its start
    const uint32_t first = r4 + 8;
    const uint32_t order[] = {r2, r1, r3, r4, r1, r2, r3, r1};
    std::string bytes = Header(first, first + 7 * 7) + records;
    for (uint32_t i = 0; i < 8; ++i) bytes += Entry(i << 24, order[i]);
    return bytes;
}

}  // namespace

// Searching the Org of records whose Regions ended in one long inline text
// looked for that text's end once per record: time quadratic in the file's
// size (5 s for a 4 MB file). Now each run is walked once per search, and a
// record whose Region ends in a run walked already reads the Org tested
// already. From every start, the answers must stay those of the records
// fetched one by one.
TEST(FuzzRegression, OrgSearchAfterTextsSharingOneRun) {
    ASSERT_TRUE(Load(SharedRunFile()));
    const int32_t count = GetIPCount();
    ASSERT_EQ(count, 8);
    const TextPairs texts = FetchedTexts();
    EXPECT_EQ(texts[0], std::make_pair("\xA1text"s, "O1"s));
    EXPECT_EQ(texts[2], std::make_pair("text"s, "O2"s));
    for (const std::string pattern : {"O1", "O2", "O", "o1", "LONG", "text", "\xB0\xA1", "\xA1"}) {
        for (int mode : {2, 6, 10, 14, 3, 7, 11, 1}) {
            for (int32_t start = 1; start <= count; ++start) {
                SCOPED_TRACE(testing::Message() << testing::PrintToString(pattern) << " mode " << mode << " from " << start);
                const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), static_cast<uint8_t>(mode));
                EXPECT_EQ(r ? r->Index : 0, FirstMatch(texts, start, pattern, mode));
            }
        }
    }
}

// A file whose records read every tail of one text made each search compare
// that text once per tail: time quadratic in the file's size, seconds for a
// file of a few hundred kilobytes. Now each offset is tested once per search,
// and the answers must stay those of comparing every text whole.
TEST(FuzzRegression, SearchOverEveryTailOfOneText) {
    std::vector<uint32_t> ascending, descending, interleaved;
    for (uint32_t i = 0; i < kRun.size(); ++i) {
        ascending.push_back(i);
        descending.insert(descending.begin(), i);
        interleaved.push_back(i % 2 ? static_cast<uint32_t>(kRun.size()) - 1 - i / 2 : i / 2);
    }
    const std::string patterns[] = {"a", "A", "b", "B", "\xB0\xA1", "\xA1", "\xB1\x61", "\xB1\x41", "ab", "c\x81",
                                    "\x7F", "\xFE", "b\xFE", "\xB0", "AB\xB0", "O", kRun, kRun.substr(5)};
    for (const auto* order : {&ascending, &descending, &interleaved}) {
        ASSERT_TRUE(Load(TailsFile(*order)));
        for (const std::string& pattern : patterns) {
            for (int mode : {1, 5, 9, 13, 3, 2}) {  // Region: contains, equals, folded; both texts; Org
                SCOPED_TRACE(testing::Message() << testing::PrintToString(pattern) << " mode " << mode);
                std::vector<int32_t> expected;
                for (size_t i = 0; i < order->size(); ++i)
                    if (RecordMatches(kRun.substr((*order)[i]), "O", pattern, mode))
                        expected.push_back(static_cast<int32_t>(i + 1));
                EXPECT_EQ(WalkedMatches(pattern, mode), expected);
            }
        }
    }
}
