// What fuzzing the library found, kept as tests.
#include "LibraryFixture.h"

#include "../../fuzz/ReferenceText.h"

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

}  // namespace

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
                const bool exact = mode & smExact, fold = mode & smIgnoreCase;
                std::vector<int32_t> expected, found;
                for (size_t i = 0; i < order->size(); ++i) {
                    const std::string region = kRun.substr((*order)[i]);
                    if (((mode & smRegion) && reference::TextMatches(region, pattern, exact, fold)) ||
                        ((mode & smOrg) && reference::TextMatches("O", pattern, exact, fold)))
                        expected.push_back(static_cast<int32_t>(i + 1));
                }
                for (int32_t start = 1;;) {
                    const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), static_cast<uint8_t>(mode));
                    if (!r) break;
                    found.push_back(r->Index);
                    start = r->Index + 1;
                }
                EXPECT_EQ(found, expected);
            }
        }
    }
}
