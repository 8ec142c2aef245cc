// Searches read the common record shapes by a short way of their own and the
// rest by the general field reader, and lookups answer from what they read of
// every record once. Whatever the shape, and wherever the end of the file
// cuts it, each must answer as the records' fetched texts say.
#include "HandleFixture.h"
#include "LibraryFixture.h"

#include <algorithm>

#include "FetchedTexts.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// Fixed parts every file shares, at these offsets after the 8-byte header.
constexpr uint32_t kAlpha = 8;        // "Alpha"
constexpr uint32_t kBeta = 14;        // "Beta"
constexpr uint32_t kPair = 19;        // return to Alpha, return to Beta
constexpr uint32_t kInlinePair = 27;  // "Gamma" inline, return to Beta
constexpr uint32_t kChain = 37;       // return to kPair's first field, itself a return
constexpr uint32_t kMoveToPair = 41;  // a move to kPair
constexpr uint32_t kEmptyByte = 45;   // 0xFF
constexpr uint32_t kFirstIndex = 46;
constexpr uint32_t kShapedRecord = kFirstIndex + 14 + 12;  // after the index and one usual record
constexpr uint32_t kShapeAt = kShapedRecord + 4;           // the shaped record's first field
constexpr uint32_t kFar = 0xFFFFFF;                        // beyond every file here

// The shared parts, then the shaped record last, so that its fields run to the end of the file.
std::string ShapeFile(const std::string& shape) {
    std::string bytes = Header(kFirstIndex, kFirstIndex + 7);
    bytes += "Alpha\0Beta\0"s;
    bytes += "\x02"s + U24(kAlpha) + "\x02"s + U24(kBeta);
    bytes += "Gamma\0\x02"s + U24(kBeta);
    bytes += "\x02"s + U24(kPair);
    bytes += "\x01"s + U24(kPair);
    bytes += "\xFF"s;
    bytes += Entry(0, kFirstIndex + 14) + Entry(0x80000000u, kShapedRecord);
    bytes += U32(0x7FFFFFFF) + "\x02"s + U24(kBeta) + "\x02"s + U24(kAlpha);
    return bytes + U32(0xFFFFFFFF) + shape;
}

struct Shape {
    const char* Name;
    std::string Bytes;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"returns to two texts", "\x02"s + U24(kAlpha) + "\x02"s + U24(kBeta)},
        {"Org empty", "\x02"s + U24(kAlpha) + "\x00"s},
        {"Org 0xFF", "\x02"s + U24(kAlpha) + "\xFF"s},
        {"Org inline", "\x02"s + U24(kAlpha) + "Delta\0"s},
        {"Org inline, cut by the end", "\x02"s + U24(kAlpha) + "Del"s},
        {"Org field at the end of the file", "\x02"s + U24(kAlpha)},
        {"Org redirect cut by the end", "\x02"s + U24(kAlpha) + "\x02"s + U24(kBeta).substr(0, 2)},
        {"Org returns past the file", "\x02"s + U24(kAlpha) + "\x02"s + U24(kFar)},
        {"Org returns to 0xFF", "\x02"s + U24(kAlpha) + "\x02"s + U24(kEmptyByte)},
        {"Org returns to a return", "\x02"s + U24(kAlpha) + "\x02"s + U24(kPair)},
        {"Org moves", "\x02"s + U24(kAlpha) + "\x01"s + U24(kPair + 4)},
        {"Region returns past the file", "\x02"s + U24(kFar) + "\x02"s + U24(kBeta)},
        {"Region returns to 0xFF", "\x02"s + U24(kEmptyByte) + "\x02"s + U24(kBeta)},
        {"Region returns to a return", "\x02"s + U24(kChain) + "\x02"s + U24(kBeta)},
        {"Region redirect cut by the end", "\x02"s + U24(kAlpha).substr(0, 1)},
        {"Region inline", "Epsilon\0\x02"s + U24(kBeta)},
        {"Region inline, nothing after", "Epsilon"s},
        {"moves to a pair of returns", "\x01"s + U24(kPair)},
        {"moves to an inline Region", "\x01"s + U24(kInlinePair)},
        {"moves into an inline Region", "\x01"s + U24(kInlinePair + 2)},
        {"moves to a move", "\x01"s + U24(kMoveToPair)},
        {"moves past the file", "\x01"s + U24(kFar)},
        {"moves to 0xFF", "\x01"s + U24(kEmptyByte)},
        {"move cut by the end", "\x01"s + U24(kPair).substr(0, 2)},
        {"moves to a pair ending the file", "\x01"s + U24(kShapeAt + 4) + "\x02"s + U24(kAlpha)},
        {"moves to a return cut by the end", "\x01"s + U24(kShapeAt + 4) + "\x02"s + U24(kAlpha).substr(0, 1)},
        {"moves to its own field", "\x01"s + U24(kShapeAt)},
        {"moves to the image's last byte", "\x01"s + U24(kShapeAt + 4) + "\x02"s},
        {"empty", "\x00"s},
        {"nothing after the EndIP", ""s},
    };
    return shapes;
}

}  // namespace

TEST(RecordShapes, SearchesAnswerAsTheFetchedTextsSay) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        ASSERT_TRUE(Load(ShapeFile(shape.Bytes)));
        const int32_t count = GetIPCount();
        ASSERT_EQ(count, 2);
        const TextPairs texts = FetchedTexts();
        std::vector<std::string> patterns = {"a", "ta", "Gamma", "Epsilon", "Delta", "Del"};
        for (const auto& [region, org] : texts)
            for (const std::string& text : {region, org})
                if (!text.empty()) patterns.push_back(text);
        for (const std::string& pattern : patterns) {
            for (int mode : {1, 2, 3, 5, 6, 7, 10, 15}) {
                SCOPED_TRACE(testing::Message() << pattern << " mode " << mode);
                for (int32_t start = 1; start <= count; ++start) {
                    const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), static_cast<uint8_t>(mode));
                    EXPECT_EQ(r ? r->Index : 0, FirstMatch(texts, start, pattern, mode)) << "from " << start;
                }
            }
        }
    }
}

// What the general reader makes of a few of these shapes, so that agreeing
// with it means something.
TEST(RecordShapes, FetchedTextsOfCutAndRedirectedShapes) {
    const struct {
        const char* Name;
        std::string Region, Org;
    } expected[] = {
        {"returns to two texts", "Alpha", "Beta"},
        {"Org inline, cut by the end", "Alpha", "Del"},
        {"Org field at the end of the file", "Alpha", ""},
        {"Org returns past the file", "Alpha", ""},
        {"Org returns to a return", "Alpha", "Alpha"},
        {"Region returns to a return", "Alpha", "Beta"},
        {"moves to an inline Region", "Gamma", "Beta"},
        {"moves into an inline Region", "mma", "Beta"},
        {"moves to a move", "Alpha", "Beta"},
        {"moves to a pair ending the file", "Alpha", ""},
        {"moves past the file", "", ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        const auto shape = std::find_if(Shapes().begin(), Shapes().end(),
                                        [&](const Shape& s) { return std::string(s.Name) == e.Name; });
        ASSERT_NE(shape, Shapes().end());
        ASSERT_TRUE(Load(ShapeFile(shape->Bytes)));
        const TIPInfoRec* r = GetIPInfoRec(2, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->Region), e.Region);
        EXPECT_EQ(std::string(r->Org), e.Org);
    }
}

namespace {

bool SameRecord(const TIPInfoRec& a, const TIPInfoRec& b) {
    return a.Index == b.Index && a.StartIP == b.StartIP && a.EndIP == b.EndIP && a.Region == b.Region && a.Org == b.Org;
}

bool SameRecord(const norrith_record& a, const norrith_record& b) {
    return a.index == b.index && a.first == b.first && a.last == b.last && a.region == b.region && a.org == b.org;
}

}  // namespace

// Once lookups have prepared a database, every call answers from what they
// made of its records: the same ranges, and the same texts, at the same
// places, as reading the file gave before, whatever the shape.
TEST(RecordShapes, AnswersMadeForLookupsAreThoseReadFromTheFile) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        const std::string bytes = ShapeFile(shape.Bytes);

        ASSERT_TRUE(Load(bytes));
        std::vector<TIPInfoRec> read;
        for (int32_t i = 1; i <= 2; ++i) read.push_back(*GetIPInfoRec(i, 0));
        // The first lookup reads the file; the second prepares; the rest answer from what it made.
        for (int turn = 0; turn < 3; ++turn) {
            for (const TIPInfoRec& record : read) {
                for (const uint32_t a : {record.StartIP, record.EndIP}) {
                    const TIPInfoRec* r = SearchIP(Reversed(a));
                    ASSERT_NE(r, nullptr);
                    EXPECT_TRUE(SameRecord(*r, record)) << "SearchIP, turn " << turn << ", record " << record.Index;
                }
            }
        }
        for (const int32_t i : {1, 2, 1})
            EXPECT_TRUE(SameRecord(*GetIPInfoRec(i, 0), read[static_cast<size_t>(i - 1)])) << "GetIPInfoRec " << i;

        for (const unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
            SCOPED_TRACE(flags == NORRITH_UTF8 ? "UTF-8 handle" : "GBK handle");
            const Handle db = OpenBytes(bytes, flags);
            ASSERT_TRUE(db);
            std::vector<norrith_record> got(2);
            std::vector<uint32_t> addresses;
            for (uint32_t i = 1; i <= 2; ++i) {
                ASSERT_TRUE(norrith_get(db.get(), i, &got[i - 1]));
                addresses.push_back(got[i - 1].first);
                addresses.push_back(got[i - 1].last);
            }
            for (int turn = 0; turn < 3; ++turn) {
                for (size_t k = 0; k < addresses.size(); ++k) {
                    norrith_record r{};
                    ASSERT_TRUE(norrith_lookup(db.get(), addresses[k], &r));
                    EXPECT_TRUE(SameRecord(r, got[k / 2])) << "norrith_lookup, turn " << turn << ", address " << k;
                }
            }
            std::vector<norrith_record> many(addresses.size());
            EXPECT_EQ(norrith_lookup_many(db.get(), addresses.data(), addresses.size(), many.data()), addresses.size());
            for (size_t k = 0; k < addresses.size(); ++k)
                EXPECT_TRUE(SameRecord(many[k], got[k / 2])) << "norrith_lookup_many, address " << k;
            for (uint32_t i = 1; i <= 2; ++i) {
                norrith_record r{};
                ASSERT_TRUE(norrith_get(db.get(), i, &r));
                EXPECT_TRUE(SameRecord(r, got[i - 1])) << "norrith_get " << i;
            }
        }
    }
}
