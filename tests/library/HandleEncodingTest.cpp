// UTF-8 handles beside GBK ones: the texts they give, converted from GBK
// with bytes that are no character read as U+FFFD, and search texts taken in
// UTF-8 that find exactly what the same text finds in GBK.
#include <algorithm>
#include <cstring>

#include "HandleFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

struct Conversion {
    const char* name;
    std::string gbk;
    std::string utf8;
};

const std::string kReplacement = "\xEF\xBF\xBD";

// Written out by hand from the code tables, so that they check the library's.
const Conversion kConversions[] = {
    {"ASCII", "Example.NET 1-2", "Example.NET 1-2"},
    {"two characters", "\xB1\xB1\xBE\xA9", "\xE5\x8C\x97\xE4\xBA\xAC"},
    {"the lowest code", "\x81\x40", "\xE4\xB8\x82"},
    {"a second byte that is a letter", "x\xB0\x61y", "x\xE7\x99\xAEy"},
    {"the euro sign, one byte", "\x80", "\xE2\x82\xAC"},
    {"0xFF", "a\xFF", "a" + kReplacement},
    {"a lead byte at the end", "x\xB0", "x" + kReplacement},
    {"a lead byte before a byte below 0x40", "\x81\x30z", kReplacement + "0z"},
    {"a lead byte before 0x7F", "\x81\x7F", kReplacement + "\x7F"},
    {"a pair no character has", "\xA2\xA0", kReplacement + kReplacement},
    {"a user-defined pair", "\xAA\xA1", kReplacement + kReplacement},
    {"reading goes on after a bad byte", "\xFE\xB1\xB1", kReplacement + "\xE5\x8C\x97"},
};

std::vector<qqwry::WriterRecord> ConversionRecords() {
    std::vector<qqwry::WriterRecord> records;
    uint32_t start = 0;
    for (const Conversion& c : kConversions) {
        records.push_back({start, start + 0xFFFF, c.gbk, "o" + c.gbk});
        start += 0x10000;
    }
    return records;
}

std::vector<uint32_t> Walked(const norrith_db* db, const std::string& text, unsigned mode) {
    std::vector<uint32_t> found;
    norrith_record r;
    for (uint32_t start = 0; (start = norrith_search(db, start, text.c_str(), mode, &r)) != 0; ++start)
        found.push_back(start);
    return found;
}

}  // namespace

TEST(HandleUtf8, TextsAreTheGbkTextsConverted) {
    const auto records = ConversionRecords();
    const std::string bytes = qqwry::BuildDatabase(records);
    Handle gbk = OpenBytes(bytes, NORRITH_GBK), utf8 = OpenBytes(bytes, NORRITH_UTF8);
    ASSERT_TRUE(gbk && utf8);
    std::vector<uint32_t> addresses;
    for (const auto& r : records) addresses.push_back(r.StartIP + 5);
    std::vector<norrith_record> many(addresses.size());
    ASSERT_EQ(norrith_lookup_many(utf8.get(), addresses.data(), addresses.size(), many.data()), addresses.size());

    for (uint32_t i = 1; i <= std::size(kConversions); ++i) {
        const Conversion& c = kConversions[i - 1];
        SCOPED_TRACE(c.name);
        const qqwry::WriterRecord& r = records[i - 1];
        const Answer expected{i, r.StartIP, r.EndIP, c.utf8, "o" + c.utf8};
        EXPECT_EQ(Get(utf8.get(), i), expected);
        EXPECT_EQ(Lookup(utf8.get(), r.StartIP), expected);
        EXPECT_EQ(Copied(many[i - 1]), expected);
        EXPECT_EQ(Get(gbk.get(), i), (Answer{i, r.StartIP, r.EndIP, c.gbk, "o" + c.gbk}));
    }
}

TEST(HandleUtf8, SearchTextsFindWhatTheirGbkFormFinds) {
    auto records = PlacesRecords(60);
    for (const auto& r : ConversionRecords()) records.push_back({UINT32_MAX, UINT32_MAX, r.Region, r.Org});
    const std::string bytes = qqwry::BuildDatabase(records);
    Handle gbk = OpenBytes(bytes, NORRITH_GBK), utf8 = OpenBytes(bytes, NORRITH_UTF8);
    ASSERT_TRUE(gbk && utf8);

    const std::pair<std::string, std::string> texts[] = {
        {"\xB1\xB1\xBE\xA9", "\xE5\x8C\x97\xE4\xBA\xAC"},  // Beijing
        {"\xB1\xB1", "\xE5\x8C\x97"},
        {"\xBE\xA9", "\xE4\xBA\xAC"},
        {"\xCA\xD0", "\xE5\xB8\x82"},                      // city: the last character of a text
        {"\xB5\xE7\xD0\xC5", "\xE7\x94\xB5\xE4\xBF\xA1"},  // telecom
        {"\xB0\x61", "\xE7\x99\xAE"},
        {"\x81\x40", "\xE4\xB8\x82"},
        {"\x80", "\xE2\x82\xAC"},
        {"a", "a"},
        {"A", "A"},
        {"example.NET", "example.NET"},
        {"Region", "Region"},
        {"o", "o"},
    };
    for (const auto& [gbkText, utf8Text] : texts)
        for (unsigned mode : kTextModes) {
            SCOPED_TRACE(utf8Text + " mode " + std::to_string(mode));
            const std::vector<uint32_t> found = Walked(gbk.get(), gbkText, mode);
            EXPECT_EQ(Walked(utf8.get(), utf8Text, mode), found);
            // The record found comes with its texts in UTF-8.
            if (!found.empty()) {
                EXPECT_EQ(Search(utf8.get(), found[0], utf8Text, mode), Get(utf8.get(), found[0]));
            }
        }
    // The GBK texts are found at all: the table above is not all misses.
    EXPECT_EQ(Walked(utf8.get(), "\xE5\x8C\x97\xE4\xBA\xAC", NORRITH_SEARCH_REGION | NORRITH_SEARCH_EXACT).size(), 10u + 1);
}

TEST(HandleUtf8, SearchTextsThatAreNoGbkFindNothing) {
    auto records = ConversionRecords();
    records.push_back({0, 0, "abc", "\xB1\xB1\xBE\xA9"});
    const std::string bytes = qqwry::BuildDatabase(records);
    Handle utf8 = OpenBytes(bytes, NORRITH_UTF8);
    ASSERT_TRUE(utf8);
    const char* const texts[] = {
        "\xEF\xBF\xBD",          // U+FFFD, which the handle itself shows for bytes that are no character
        "a\xEF\xBF\xBD",
        "\xB1\xB1\xBE\xA9",      // GBK bytes: not UTF-8
        "\xFF",
        "a\xFF",
        "\xE5\x8C\x97\xFF",      // a character GBK has, then a bad byte
        "\x80",                  // a continuation byte alone
        "\xC3",                  // a sequence cut short
        "\xE5\x8C",
        "\xC1\xA1",              // 'a' in two bytes
        "\xE0\x81\xA1",          // 'a' in three
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xF0\x9F\x98\x80",      // characters GBK lacks
        "\xE0\xB8\x81",
    };
    for (const char* text : texts)
        for (unsigned mode : kTextModes) {
            norrith_record out;
            std::memset(&out, 0x5A, sizeof out);
            EXPECT_EQ(norrith_search(utf8.get(), 0, text, mode, &out), 0u) << "text " << ::testing::PrintToString(text)
                                                                          << " mode " << mode;
        }
    // The same handle finds the characters these texts spoil.
    norrith_record found;
    EXPECT_NE(norrith_search(utf8.get(), 0, "a", NORRITH_SEARCH_REGION, &found), 0u);
    EXPECT_NE(norrith_search(utf8.get(), 0, "\xE5\x8C\x97", NORRITH_SEARCH_ORG, &found), 0u);
}

// norrith_utf8 gives what a UTF-8 handle gives, and cuts as snprintf does:
// each size from 0 up to past the whole text keeps the longest run of whole
// characters that fits with its NUL, returns the whole length, and writes
// nothing past `size`.
TEST(Utf8Conversion, ConvertsAsAUtf8HandleAndCutsOnlyBetweenCharacters) {
    std::vector<Conversion> cases(std::begin(kConversions), std::end(kConversions));
    cases.push_back({"empty", "", ""});
    cases.push_back({"mixed", "a\xB1\xB1" "b\x80\xFF", "a\xE5\x8C\x97" "b\xE2\x82\xAC" + kReplacement});
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(norrith_utf8(c.gbk.c_str(), nullptr, 0), c.utf8.size());
        EXPECT_EQ(norrith_utf8(c.gbk.c_str(), nullptr, 1), c.utf8.size());
        for (size_t size = 0; size <= c.utf8.size() + 2; ++size) {
            SCOPED_TRACE("size " + std::to_string(size));
            std::string out(size + 4, '#');
            EXPECT_EQ(norrith_utf8(c.gbk.c_str(), out.data(), size), c.utf8.size());
            EXPECT_EQ(out.substr(size), "####");
            if (size == 0) continue;
            // The longest prefix of whole UTF-8 characters in size - 1 bytes.
            size_t fits = std::min(size - 1, c.utf8.size());
            while (fits < c.utf8.size() && (static_cast<uint8_t>(c.utf8[fits]) & 0xC0) == 0x80) --fits;
            EXPECT_EQ(std::string(out.c_str()), c.utf8.substr(0, fits));
        }
    }
    EXPECT_EQ(norrith_utf8(nullptr, nullptr, 0), 0u);
    char out[4] = "###";
    EXPECT_EQ(norrith_utf8(nullptr, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}
