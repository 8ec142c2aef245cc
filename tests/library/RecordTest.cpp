// Fetching records: every form of location field, damaged fields, the cache.
#include "LibraryFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// One record whose fields start at offset 20 and run to the end of the file:
// header, a pad byte, the index entry at 9, the record at 16.
constexpr uint32_t kFields = 20;

std::string FieldFile(const std::string& fields) {
    return Header(9, 10) + "\0"s + Entry(Ip(1, 2, 3, 0), 16) + U32(Ip(1, 2, 3, 255)) + fields;
}

std::string Move(uint32_t target) { return "\x01"s + U24(target); }
std::string Return(uint32_t target) { return "\x02"s + U24(target); }

// `count` move redirects in a row from offset 20, then "Z", then "W".
std::string MoveChain(int count) {
    std::string fields;
    for (int i = 0; i < count; ++i) fields += Move(kFields + 4 * static_cast<uint32_t>(i + 1));
    return fields + "Z\0W\0"s;
}

struct FieldCase {
    const char* name;
    std::string fields;
    const char* region;
    const char* org;
};

}  // namespace

TEST(Record, LocationFieldForms) {
    const FieldCase cases[] = {
        {"two inline texts", "AB\0CD\0"s, "AB", "CD"},
        {"empty Region hides what follows", "\0X\0"s, "", ""},
        {"0xFF Region hides what follows", "\xFFX\0Y\0"s, "", ""},
        {"inline Region, empty Org", "AB\0\0"s, "AB", ""},
        {"move redirect to both texts", Move(24) + "X\0Y\0"s, "X", "Y"},
        {"return redirect, empty Org", Return(25) + "\0R\0"s, "R", ""},
        {"return redirect, inline Org", Return(26) + "O\0R\0"s, "R", "O"},
        {"return redirect Org", "R\0"s + Return(20), "R", "R"},
        {"move to a return redirect", Move(24) + Return(30) + "O\0R\0"s, "R", "O"},
        {"move to a move", Move(24) + Move(28) + "X\0Y\0"s, "X", "Y"},
        {"chain of 16 redirects", MoveChain(16), "Z", "W"},
        // The 17th redirect fails where it stands; the Org is read from there.
        {"chain of 17 redirects", MoveChain(17), "", "Z"},
        {"move redirect cycle", Move(20), "", ""},
        {"return redirect cycle", Return(20) + "O\0"s, "", "O"},
        {"redirect past the end", Move(0xFFFFFF), "", ""},
        {"return past the end, then Org", Return(0xFFFFFF) + "O\0"s, "", "O"},
        {"redirect offset cut by the end", "\x02\x14\x00"s, "", ""},
        {"text cut by the end", "ABC"s, "ABC", ""},
        {"Org cut by the end", "A\0BC"s, "A", "BC"},
        {"redirect to the header", Move(0), "\x09", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(FieldFile(c.fields)));
        TIPInfoRec* r = GetIPInfoRec(1, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->StartIP, Ip(1, 2, 3, 0));
        EXPECT_EQ(r->EndIP, Ip(1, 2, 3, 255));
        EXPECT_EQ(std::string(r->Region), c.region);
        EXPECT_EQ(std::string(r->Org), c.org);
    }
}

TEST(Record, QuickFetchesAndTheCache) {
    ASSERT_TRUE(Load(WorkedFile()));
    TIPInfoRec* first = GetIPInfoRec(1, 0);
    ASSERT_STREQ(first->Org, "Y");
    // Quick fetch of the cached record: still with its texts.
    TIPInfoRec* again = GetIPInfoRec(1, 1);
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again->Org, "Y");
    // Quick fetch of another record: its addresses, the earlier texts.
    TIPInfoRec* second = GetIPInfoRec(2, 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->Index, 2);
    EXPECT_EQ(second->StartIP, Ip(1, 0, 0, 0));
    EXPECT_STREQ(second->Org, "Y");
    // The cache was dropped: record 1 quick now carries record 2's stale texts.
    EXPECT_STREQ(GetIPInfoRec(1, 1)->Org, "Y");
    EXPECT_STREQ(GetIPInfoRec(2, 0)->Org, "");
    EXPECT_STREQ(GetIPInfoRec(2, 1)->Region, "X");
    // Out of range changes nothing.
    EXPECT_EQ(GetIPInfoRec(0, 0), nullptr);
    EXPECT_EQ(GetIPInfoRec(-1, 1), nullptr);
    EXPECT_EQ(GetIPInfoRec(3, 1), nullptr);
    EXPECT_EQ(GetIPInfoRec(2, 1)->Index, 2);
}

TEST(Record, WrittenDatabaseReadsBack) {
    // The writer shares texts and pairs through redirects; the reader must
    // give every record its own texts back.
    std::vector<qqwry::WriterRecord> records = {
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "\xB1\xB1\xBE\xA9", "\xB5\xE7\xD0\xC5"},  // 北京 电信
        {Ip(1, 0, 1, 0), Ip(1, 0, 1, 255), "\xB1\xB1\xBE\xA9", "\xB5\xE7\xD0\xC5"},  // same pair
        {Ip(1, 0, 2, 0), Ip(1, 0, 2, 255), "\xB1\xB1\xBE\xA9", "EXAMPLE.NET"},       // repeated Region
        {Ip(1, 0, 3, 0), Ip(1, 0, 3, 255), "", "EXAMPLE.NET"},                       // empty Region, Org
        {Ip(1, 0, 4, 0), Ip(1, 0, 4, 255), "IANA", ""},
        {Ip(1, 0, 5, 0), Ip(1, 0, 5, 255), "", ""},
        {Ip(1, 0, 6, 0), Ip(1, 0, 6, 255), "", ""},
        {Ip(1, 0, 7, 0), Ip(1, 0, 7, 255), "EXAMPLE.NET", "\xB5\xE7\xD0\xC5"},       // Org text as Region
    };
    ASSERT_TRUE(Load(records));
    ASSERT_EQ(GetIPCount(), static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        TIPInfoRec* r = GetIPInfoRec(static_cast<int32_t>(i + 1), 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->StartIP, records[i].StartIP);
        EXPECT_EQ(r->EndIP, records[i].EndIP);
        EXPECT_EQ(r->Region, records[i].Region);
        EXPECT_EQ(r->Org, records[i].Org);
    }
}

TEST(Record, WriterRefusesWhatTheFormatCannotHold) {
    EXPECT_THROW(qqwry::BuildDatabase({}), qqwry::WriterError);
    EXPECT_THROW(qqwry::BuildDatabase({{0, 1, "\x01x", ""}}), qqwry::WriterError);
    EXPECT_THROW(qqwry::BuildDatabase({{0, 1, "", "a\0b"s}}), qqwry::WriterError);
    EXPECT_THROW(qqwry::BuildDatabase({{0, 1, "\xFF", ""}}), qqwry::WriterError);
}
