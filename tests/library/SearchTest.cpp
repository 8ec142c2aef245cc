// Address lookup and text search.
#include <random>

#include "FetchedTexts.h"
#include "LibraryFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

int32_t IndexOf(const TIPInfoRec* r) { return r ? r->Index : 0; }

int32_t Lookup(int a, int b, int c, int d) { return IndexOf(SearchIP(Arg(a, b, c, d))); }

// The first record, in index order, whose range holds `numeric`: the answer
// every lookup must give, found the slow way.
int32_t ReferenceLookup(uint32_t numeric) {
    for (int32_t i = 1; i <= GetIPCount(); ++i) {
        const TIPInfoRec* r = GetIPInfoRec(i, 1);
        if (r->StartIP <= numeric && numeric <= r->EndIP) return i;
    }
    return 0;
}

// "r" and a number. Built by appending: GCC 12 at -O3 takes "r" + a
// temporary string for an overlapping copy and fails the build.
std::string RecordName(size_t number) {
    std::string name = "r";
    name += std::to_string(number);
    return name;
}

uint32_t ToArg(uint32_t numeric) {
    return Arg(static_cast<int>(numeric >> 24), static_cast<int>(numeric >> 16 & 0xFF),
               static_cast<int>(numeric >> 8 & 0xFF), static_cast<int>(numeric & 0xFF));
}

// GBK texts cut into characters by the plain rule, for an independent
// reference of the text tests.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const size_t n = lead >= 0x81 && lead <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F ? 2 : 1;
        std::string c = text.substr(i, n);
        out.push_back(c);
        i += n;
    }
    return out;
}

bool ReferenceMatch(const std::string& text, const std::string& pattern, bool exact, bool ignoreCase) {
    auto fold = [ignoreCase](std::vector<std::string> chars) {
        for (std::string& c : chars)
            if (ignoreCase && c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 32);
        return chars;
    };
    const auto t = fold(Characters(text));
    const auto p = fold(Characters(pattern));
    if (exact) return t == p;
    return std::search(t.begin(), t.end(), p.begin(), p.end()) != t.end();
}

struct SearchCase {
    int32_t start;
    const char* text;
    int mode;
    int32_t expected;  // 0 for none
};

}  // namespace

TEST(SearchIP, WorkedFileFindsTheRecordHoldingTheAddress) {
    ASSERT_TRUE(Load(WorkedFile()));
    EXPECT_EQ(Lookup(0, 1, 2, 3), 1);
    TIPInfoRec* r = SearchIP(Arg(1, 2, 3, 4));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Index, 2);
    EXPECT_STREQ(r->Region, "X");
    EXPECT_STREQ(r->Org, "");
    // No record starts with octet 2 or 255, but record 2 holds them.
    EXPECT_EQ(Lookup(2, 0, 0, 0), 2);
    EXPECT_EQ(Lookup(255, 255, 255, 255), 2);
    EXPECT_EQ(Lookup(0, 255, 255, 255), 1);
}

TEST(SearchIP, ComparesUnsignedAndFindsGapsEmpty) {
    ASSERT_TRUE(Load(std::vector<qqwry::WriterRecord>{
        {Ip(1, 0, 0, 0), Ip(1, 255, 255, 255), "A", ""},
        {Ip(127, 0, 0, 0), Ip(128, 255, 255, 255), "B", ""},
        {Ip(200, 0, 0, 0), Ip(200, 0, 0, 255), "C", ""},
    }));
    EXPECT_EQ(Lookup(127, 1, 1, 1), 2);
    EXPECT_EQ(Lookup(128, 255, 255, 255), 2);
    EXPECT_EQ(Lookup(129, 0, 0, 0), 0);
    EXPECT_EQ(Lookup(126, 255, 255, 255), 0);
    EXPECT_EQ(Lookup(0, 0, 0, 0), 0);
    EXPECT_EQ(Lookup(200, 0, 0, 0), 3);
    EXPECT_EQ(Lookup(200, 0, 1, 0), 0);
    EXPECT_EQ(Lookup(255, 255, 255, 255), 0);
    EXPECT_STREQ(SearchIP(Arg(1, 2, 3, 4))->Region, "A");
}

TEST(SearchIP, OutOfOrderFileGivesTheFirstRecordInIndexOrder) {
    // First octets 1, 2, 1: the last run of octet 1 starts at record 3, yet
    // record 1 holds the address first.
    ASSERT_TRUE(Load(std::vector<qqwry::WriterRecord>{
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "first", ""},
        {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "second", ""},
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 9), "third", ""},
    }));
    EXPECT_EQ(Lookup(1, 0, 0, 5), 1);
    EXPECT_EQ(Lookup(2, 0, 0, 5), 2);
    EXPECT_EQ(Lookup(1, 0, 1, 0), 0);
}

TEST(SearchIP, BisectionAgreesWithAScanOnRandomFiles) {
    std::mt19937 random(20261212);
    for (int file = 0; file < 150; ++file) {
        const bool ordered = file % 3 != 0;
        std::vector<qqwry::WriterRecord> records;
        const int count = 1 + static_cast<int>(random() % 60);
        // Ordered files: ascending disjoint ranges with gaps, clustered in a
        // few octets so that the prefix bounds matter.
        uint32_t next = static_cast<uint32_t>(random() % 3) << 30;
        for (int i = 0; i < count; ++i) {
            qqwry::WriterRecord r;
            if (ordered) {
                next += static_cast<uint32_t>(random() % (1u << (random() % 26)));
                r.StartIP = next;
                const uint32_t span = static_cast<uint32_t>(random() % (1u << (random() % 26)));
                r.EndIP = next > UINT32_MAX - span ? UINT32_MAX : next + span;
                if (r.EndIP == UINT32_MAX) {
                    records.push_back(r);
                    break;
                }
                next = r.EndIP + 1;
            } else {
                r.StartIP = static_cast<uint32_t>(random());
                r.EndIP = random() % 4 == 0 ? static_cast<uint32_t>(random()) : r.StartIP + static_cast<uint32_t>(random() % (1u << 24));
            }
            r.Region = RecordName(i);
            records.push_back(r);
        }
        ASSERT_TRUE(Load(records));
        std::vector<uint32_t> probes = {0, UINT32_MAX};
        for (const auto& r : records)
            for (uint32_t p : {r.StartIP, r.EndIP, r.StartIP - 1, r.EndIP + 1, r.StartIP + (r.EndIP - r.StartIP) / 2})
                probes.push_back(p);
        for (int i = 0; i < 50; ++i) probes.push_back(static_cast<uint32_t>(random()));
        for (uint32_t p : probes) {
            const int32_t expected = ReferenceLookup(p);
            TIPInfoRec* r = SearchIP(ToArg(p));
            ASSERT_EQ(IndexOf(r), expected) << "file " << file << " address " << std::hex << p;
            if (r) {
                EXPECT_EQ(r->Region, records[static_cast<size_t>(expected - 1)].Region);
            }
        }
    }
}

namespace {

struct UnorderedCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // StartIP, EndIP, in index order
};

// Every edge of every range and the points between, looked up twice each so
// that both the first lookup and the prepared ones answer.
void ExpectEveryLookupAsTheScan(const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    std::vector<qqwry::WriterRecord> records;
    for (const auto& [start, end] : ranges) records.push_back({start, end, RecordName(records.size() + 1), ""});
    ASSERT_TRUE(Load(records));
    std::vector<uint32_t> probes = {0, 1, UINT32_MAX - 1, UINT32_MAX};
    for (const auto& [start, end] : ranges)
        for (uint32_t p : {start - 1, start, start + 1, end - 1, end, end + 1}) probes.push_back(p);
    for (int round = 0; round < 2; ++round)
        for (uint32_t p : probes) {
            const int32_t expected = ReferenceLookup(p);
            TIPInfoRec* r = SearchIP(ToArg(p));
            ASSERT_EQ(IndexOf(r), expected) << "address " << std::hex << p;
            if (r) {
                EXPECT_EQ(r->Region, RecordName(expected));
            }
        }
}

}  // namespace

TEST(SearchIP, UnorderedFilesGiveTheFirstRecordInIndexOrder) {
    const uint32_t top = UINT32_MAX;
    const UnorderedCase cases[] = {
        {"disjoint, reversed", {{300, 399}, {200, 299}, {100, 199}, {0, 99}}},
        {"disjoint with gaps, shuffled", {{500, 510}, {10, 20}, {top - 5, top}, {300, 300}, {40, 49}}},
        {"a later range holds earlier ones", {{10, 19}, {30, 39}, {50, 59}, {0, 100}}},
        {"an earlier range holds later ones", {{0, 100}, {10, 19}, {30, 39}}},
        {"the same range twice", {{5, 9}, {0, 3}, {5, 9}}},
        {"overlaps in a chain", {{50, 150}, {0, 60}, {100, 200}, {140, 300}, {10, 20}}},
        {"ranges that hold nothing", {{9, 5}, {20, 30}, {top, 0}, {0, 10}}},
        {"nothing held at all", {{9, 5}, {top, 1}}},
        {"the whole space after a small range", {{top - 1, top}, {0, top}, {7, 8}}},
        {"nested deeply, the smallest first", {{50, 50}, {40, 60}, {30, 70}, {20, 80}, {10, 90}, {0, 100}}},
        {"nested deeply, the largest first", {{0, 100}, {10, 90}, {20, 80}, {30, 70}, {40, 60}}},
        {"later ranges resume around earlier ones", {{20, 29}, {0, 100}, {50, 59}, {10, 200}, {150, 160}}},
    };
    for (const UnorderedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEveryLookupAsTheScan(c.ranges);
    }
}

TEST(SearchIP, LargeUnorderedFilesAgreeWithAScan) {
    // Shuffled ranges of mixed widths: mostly disjoint, some holding others,
    // some empty, so that lookups pass through many runs of one record.
    std::mt19937 random(77);
    for (int file = 0; file < 4; ++file) {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (int i = 0; i < 3000; ++i) {
            const auto start = static_cast<uint32_t>(random());
            const uint32_t width = static_cast<uint32_t>(random() % (1u << (random() % (file == 0 ? 8 : 28))));
            const uint32_t end = random() % 50 == 0 ? static_cast<uint32_t>(random()) : start > UINT32_MAX - width ? UINT32_MAX : start + width;
            ranges.emplace_back(start, end);
        }
        SCOPED_TRACE(file);
        ExpectEveryLookupAsTheScan(ranges);
    }
}

TEST(SearchIP, LoadingAnotherUnorderedFileDropsTheFormerRuns) {
    ExpectEveryLookupAsTheScan({{300, 399}, {0, 99}, {100, 299}});
    // The same number of records, other ranges: runs kept from the first file would answer wrongly.
    ExpectEveryLookupAsTheScan({{100, 149}, {250, 500}, {0, 49}});
    EXPECT_EQ(IndexOf(SearchIP(ToArg(300))), 2);
    EXPECT_EQ(IndexOf(SearchIP(ToArg(120))), 1);
}

TEST(SearchRecord, WorkedFileModes) {
    ASSERT_TRUE(Load(WorkedFile()));
    const SearchCase cases[] = {
        {1, "X", smRegion, 1},
        {2, "X", smRegion, 2},
        {3, "X", smRegion, 0},
        {0, "X", smRegion, 1},
        {-7, "X", smRegion, 1},
        {1, "Y", smRegion, 0},
        {1, "Y", smRegion | smOrg, 1},
        {2, "Y", smRegion | smOrg, 0},
        {1, "Y", smOrg, 1},
        {1, "y", smOrg, 0},
        {1, "y", smOrg | smIgnoreCase, 1},
        {1, "X", smRegion | smExact, 1},
        {1, "x", smRegion | smExact, 0},
        {1, "x", smRegion | smExact | smIgnoreCase, 1},
        {1, "Y", smRegion | smOrg | smExact, 1},
        {1, "y", smRegion | smOrg | smExact | smIgnoreCase, 1},
        {1, "", smRegion, 0},
        {1, "", smRegion | smOrg, 0},
        {1, "X", 0, 0},
        {1, "X", smExact, 0},
        {1, "X", smIgnoreCase, 0},
        {1, "X", 17, 0},
        {1, "X", 16 | smRegion | smOrg, 0},
        {1, "X", 0x80 | smRegion, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " text '" << c.text << "' mode " << c.mode);
        TIPInfoRec* r = SearchRecord(c.start, c.text, static_cast<uint8_t>(c.mode));
        EXPECT_EQ(IndexOf(r), c.expected);
    }
    // A hit comes with its texts and is what the cache holds.
    TIPInfoRec* r = SearchRecord(1, "Y", smOrg);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->Region, "X");
    EXPECT_STREQ(GetIPInfoRec(1, 1)->Org, "Y");
    EXPECT_EQ(SearchRecord(1, nullptr, smRegion), nullptr);
}

TEST(SearchRecord, MatchesWholeGbkCharactersOnly) {
    struct TextCase {
        std::string text, pattern;
        int mode;
        bool matches;
    };
    const TextCase cases[] = {
        // A one-byte pattern inside a two-byte character.
        {"\xB0\x41", "A", smRegion, false},
        {"\xB0\x41" "A", "A", smRegion, true},
        {"\xB0\x61", "a", smRegion, false},
        // Folding never turns the second byte of a character.
        {"\xB0\x61", "\xB0\x41", smRegion | smIgnoreCase, false},
        {"\xB0\x61", "\xB0\x61", smRegion | smIgnoreCase, true},
        {"\xB1\xB1" "abc", "\xB1\xB1" "ABC", smRegion | smIgnoreCase, true},
        {"\xB1\xB1" "abc", "\xB1\xB1" "ABC", smRegion | smIgnoreCase | smExact, true},
        {"\xB1\xB1" "abc", "\xB1\xB1" "ABC", smRegion, false},
        // Half a character at either end of the pattern.
        {"\xB0\xA1", "\xA1", smRegion, false},
        {"X\xB0\xA1", "X\xB0", smRegion, false},
        {"X\xB0", "X\xB0", smRegion, true},
        {"X\xB0" "1", "X\xB0", smRegion, true},
        {"\xB0\xB0\xA1", "\xB0\xA1", smRegion, false},
        {"\xB0\xA1\xB0\xA1", "\xB0\xA1", smRegion, true},
        // A lead byte with no valid second byte is a character of its own.
        {"\x81\x7F", "\x7F", smRegion, true},
        {"\xB1\xB1\xBE\xA9", "\xB1\xB1\xBE\xA9", smRegion | smExact, true},
        {"\xB1\xB1\xBE\xA9", "\xB1\xB1", smRegion | smExact, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(c.text) << " pattern "
                                        << testing::PrintToString(c.pattern) << " mode " << c.mode);
        ASSERT_EQ(ReferenceMatch(c.text, c.pattern, c.mode & smExact, c.mode & smIgnoreCase), c.matches);
        ASSERT_TRUE(Load(std::vector<qqwry::WriterRecord>{{1, 1, "Q", "q"}, {2, 2, c.text, "q"}}));
        EXPECT_EQ(IndexOf(SearchRecord(1, c.pattern.c_str(), static_cast<uint8_t>(c.mode))), c.matches ? 2 : 0);
    }
}

namespace {

// Walks every match of each pattern in every valid mode over `records`,
// against the character-by-character reference.
void ExpectEveryMatchInOrder(const std::vector<qqwry::WriterRecord>& records, const std::vector<std::string>& patterns) {
    ASSERT_TRUE(Load(records));
    for (const std::string& pattern : patterns) {
        for (int mode : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(pattern) << " mode " << mode);
            std::vector<int32_t> expected;
            for (size_t i = 0; i < records.size(); ++i) {
                const bool exact = mode & smExact, fold = mode & smIgnoreCase;
                const bool region = (mode & smRegion) && ReferenceMatch(records[i].Region, pattern, exact, fold);
                const bool org = (mode & smOrg) && ReferenceMatch(records[i].Org, pattern, exact, fold);
                if (region || org) expected.push_back(static_cast<int32_t>(i + 1));
            }
            EXPECT_EQ(WalkedMatches(pattern, mode), expected);
        }
    }
}

const std::string kSteppingTexts[] = {"\xB1\xB1\xBE\xA9\xCA\xD0", "\xB1\xB1\xBE\xA9", "beijing", "BeiJing Example",
                                      "\xB0\x41" "A", "", "EXAMPLE.NET", "\xC9\xCF\xBA\xA3" "abc"};

}  // namespace

TEST(SearchRecord, SteppingFindsEveryMatchInOrder) {
    // Shared texts (the search compares each once) and every valid mode.
    std::mt19937 random(7);
    std::vector<qqwry::WriterRecord> records;
    for (uint32_t i = 0; i < 400; ++i)
        records.push_back({i * 16, i * 16 + 15, kSteppingTexts[random() % 8], kSteppingTexts[random() % 8]});
    ExpectEveryMatchInOrder(records, {"\xB1\xB1\xBE\xA9", "beijing", "A", "abc", "EXAMPLE.NET", "e"});
}

TEST(SearchRecord, LongScansStillFindTheLastRecords) {
    // Thousands of records that never match before a few that may: a long
    // scan asks whether the pattern's bytes are in the file at all, and must
    // not rule out a match in either case, nor bytes that are there but
    // not as whole characters.
    std::vector<qqwry::WriterRecord> records;
    for (uint32_t i = 0; i < 9000; ++i) records.push_back({i * 16, i * 16 + 15, "\xB1\xB1", "q"});
    for (uint32_t i = 0; i < 8; ++i)
        records.push_back({(9000 + i) * 16, (9000 + i) * 16 + 15, kSteppingTexts[i], kSteppingTexts[7 - i]});
    ExpectEveryMatchInOrder(records, {"example.net", "Example", "BEIJING", "\xB1\xBE", "\xBA\xA3" "ABC", "\x41" "A",
                                      "\xC4\xCF\xBC\xAB", "zz"});
}
