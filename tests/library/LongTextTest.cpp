// Long texts and searches that step from match to match: fetching records
// that point into one text across many blocks, matching where a partial match
// keeps almost succeeding, and what a search remembers between calls.
#include <algorithm>
#include <random>

#include "FetchedTexts.h"
#include "LibraryFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// A run of bytes with 0x00s inside, and records that move (0x01) to the
// given offsets in it: each record's Region is the run from its offset to
// the next 0x00, and its Org the text after that 0x00.
struct TRunFile {
    std::string Bytes;
    std::vector<std::pair<std::string, std::string>> Expected;
};

TRunFile RunFile(const std::string& run, const std::vector<uint32_t>& targets) {
    const auto count = static_cast<uint32_t>(targets.size());
    constexpr uint32_t kRunAt = 8;
    std::string records;
    const uint32_t recordsAt = kRunAt + static_cast<uint32_t>(run.size()) + 1;
    TRunFile file;
    for (uint32_t target : targets) {
        records += U32(0xFFFFFFFF) + "\x01"s + U24(kRunAt + target);
        const size_t end = run.find('\0', target);
        const std::string region = run.substr(target, end - target);
        const std::string org = end == std::string::npos ? ""s : run.substr(end + 1, run.find('\0', end + 1) - end - 1);
        file.Expected.emplace_back(region, org);
    }
    const uint32_t firstIndex = recordsAt + static_cast<uint32_t>(records.size());
    // One record names its entry one byte in: the header's offsets must differ.
    file.Bytes = Header(firstIndex, count == 1 ? firstIndex + 1 : firstIndex + 7 * (count - 1)) + run + "\0"s + records;
    for (uint32_t i = 0; i < count; ++i) file.Bytes += Entry(i << 20, recordsAt + 8 * i);
    return file;
}

// A text fetched as a record's Region must be the same bytes wherever its
// 0x00 lies from the blocks the library learns text ends by, in whatever
// order the records are fetched.
void ExpectFetchedInEveryOrder(const TRunFile& file) {
    ASSERT_TRUE(Load(file.Bytes));
    const auto count = static_cast<int32_t>(file.Expected.size());
    std::vector<int32_t> orders[3];
    for (int32_t i = 1; i <= count; ++i) orders[0].push_back(i);
    orders[1].assign(orders[0].rbegin(), orders[0].rend());
    orders[2] = orders[0];
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    for (const auto& order : orders) {
        ASSERT_TRUE(Load(file.Bytes));  // afresh: nothing learnt yet
        for (int32_t i : order) {
            const TIPInfoRec* r = GetIPInfoRec(i, 0);
            ASSERT_NE(r, nullptr);
            const auto& [region, org] = file.Expected[static_cast<size_t>(i - 1)];
            ASSERT_EQ(std::string(r->Region).size(), region.size()) << "record " << i;
            EXPECT_TRUE(r->Region == region) << "record " << i;
            EXPECT_EQ(r->Org, org) << "record " << i;
        }
    }
}

}  // namespace

// Ends of texts around the edges of 4 KiB blocks: a 0x00 just before, at
// and after an edge, a text that begins after the first 0x00 of its block,
// one that crosses several blocks, and one cut off by the end of the file.
TEST(LongText, FetchedTextsEndAtTheirOwnZeroAcrossBlocks) {
    std::string run(5 * 4096 + 100, 'a');
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<char>('a' + i % 26);
    // Offsets in the run; the file puts the run at 8, so block edges lie at run offset 4096 k - 8.
    for (size_t zero : {4087, 4088, 4089, 4200, 3 * 4096 - 8}) run[zero] = '\0';  // 12280
    const std::vector<uint32_t> targets = {0,    1,    4000,  4086,  4090,  4100,  4201, 5000,
                                           8180, 8190, 12270, 12279, 12281, 12290, static_cast<uint32_t>(run.size() - 1)};
    ExpectFetchedInEveryOrder(RunFile(run, targets));

    // Few records: blocks grow with the bytes per record.
    ExpectFetchedInEveryOrder(RunFile(run, {4201, 4100, 20000}));
}

// Many records reading suffixes of one text that runs to the end of the
// file, their index entries naming offsets in the text itself (each EndIP
// is four bytes of the text): every fetch gives the suffix to the file's end.
TEST(LongText, SuffixesOfATextCutByTheEndOfTheFile) {
    const uint32_t count = 300, text = 3 * 4096;
    const uint32_t firstIndex = 9, textAt = firstIndex + 7 * count + 4;
    std::string bytes = Header(firstIndex, firstIndex + 7 * (count - 1)) + "\0"s;
    for (uint32_t k = 0; k < count; ++k) bytes += Entry(k << 22, textAt - 4 + k * 41);
    bytes += U32(0xFFFFFFFF) + std::string(text, 'M');
    ASSERT_TRUE(Load(bytes));
    for (int32_t i = static_cast<int32_t>(count); i >= 1; --i) {
        const TIPInfoRec* r = GetIPInfoRec(i, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->Region).size(), text - static_cast<uint32_t>(i - 1) * 41) << "record " << i;
        EXPECT_STREQ(r->Org, "");
    }
}

// Patterns whose prefixes recur in the text, so that a partial match must go
// on from a shorter one after a mismatch: runs of one letter, repeated
// two-byte characters, and two-byte characters whose halves read as other
// characters. Records read every tail of each text, so a search also meets
// offsets whose answers it learnt already. Every walk through the matches
// must find what the characters say.
TEST(LongText, RepetitivePatternsMatchAsTheCharactersSay) {
    const std::string texts[] = {
        std::string(300, 'A') + "B" + std::string(40, 'A'),
        "abaabaababaabaababaababaabab"s,
        "\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA2\xB0\xA1\xB0\xA1\xB0"s,
        "\xB0\xB0\xB0\xB0\xB0\xA1\xA1\xA1" "a\xB0" "A\xB0" "a"s,
    };
    const std::string patterns[] = {
        std::string(63, 'A') + "B", std::string(40, 'A'), std::string(41, 'A'), "aab"s, "abaababaab"s, "ABAAB"s,
        "\xB0\xA1\xB0\xA1\xB0\xA2"s, "\xB0\xA1\xB0"s, "\xA1\xB0"s, "\xB0\xB0"s, "\xB0\xB0\xA1"s, "\xB0" "A"s,
        "\xB0" "a\xB0"s, "A\xB0"s};
    for (const std::string& text : texts) {
        // The whole text alone, then one record per tail in descending order of offset.
        std::vector<uint32_t> tails;
        for (uint32_t i = static_cast<uint32_t>(text.size()); i-- > 0;) tails.push_back(i);
        for (const auto& targets : {std::vector<uint32_t>{0}, tails}) {
            ASSERT_TRUE(Load(RunFile(text, targets).Bytes));
            const TextPairs fetched = FetchedTexts();
            for (const std::string& pattern : patterns) {
                for (int mode : {1, 9, 3, 13}) {
                    SCOPED_TRACE(testing::Message() << testing::PrintToString(pattern) << " mode " << mode);
                    std::vector<int32_t> expected;
                    for (int32_t i = 1; (i = FirstMatch(fetched, i, pattern, mode)) != 0; ++i) expected.push_back(i);
                    EXPECT_EQ(WalkedMatches(pattern, mode), expected);
                }
            }
        }
    }
}

// A search remembers what it learnt for the next call with the same text:
// a call with another text or other options, or a load of another file of
// the same size, must not answer from it.
TEST(LongText, WhatASearchLearntServesOnlyTheSameSearch) {
    const std::vector<qqwry::WriterRecord> first = {
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "Xa", "x"},
        {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "X", "Xa"},
        {Ip(3, 0, 0, 0), Ip(3, 0, 0, 255), "xa", "X"},
        {Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), "X", "xA"},
    };
    ASSERT_TRUE(Load(first));
    const TextPairs texts = FetchedTexts();
    struct Call {
        int32_t start;
        const char* pattern;
        int mode;
    };
    // Each call follows one that learnt something else about the same texts.
    const Call calls[] = {{1, "X", 1},  {2, "X", 5},  {1, "X", 1},  {1, "x", 9},  {1, "x", 1},  {3, "X", 13},
                          {1, "Xa", 3}, {2, "Xa", 7}, {1, "XA", 11}, {3, "XA", 15}, {1, "X", 2}, {4, "X", 6},
                          {1, "x", 6},  {1, "x", 14}};
    for (const Call& call : calls) {
        SCOPED_TRACE(testing::Message() << call.pattern << " mode " << call.mode << " from " << call.start);
        const TIPInfoRec* r = SearchRecord(call.start, call.pattern, static_cast<uint8_t>(call.mode));
        EXPECT_EQ(r ? r->Index : 0, FirstMatch(texts, call.start, call.pattern, call.mode));
    }

    // The same layout of bytes with other letters: every text at the same offset.
    std::vector<qqwry::WriterRecord> second = first;
    for (auto& r : second)
        for (std::string* t : {&r.Region, &r.Org})
            for (char& c : *t) c = c == 'X' ? 'Y' : c == 'x' ? 'y' : c;
    ASSERT_EQ(qqwry::BuildDatabase(first).size(), qqwry::BuildDatabase(second).size());
    EXPECT_NE(SearchRecord(1, "X", smRegion), nullptr);
    ASSERT_TRUE(Load(second));
    EXPECT_EQ(SearchRecord(1, "X", smRegion), nullptr);
    ASSERT_NE(SearchRecord(1, "Y", smRegion), nullptr);
}
