// UTF-8 handles against iconv: every GBK code converts as iconv reads it,
// every character iconv writes is found, and one long text that many
// records read from different bytes converts without multiplying it, by the
// library's own count of the bytes it holds (hence linked to its static copy).
#include <algorithm>
#include <random>
#include <string_view>

#include "../../fuzz/ReferenceGbk.h"
#include "Handle.h"
#include "HandleFixture.h"
#include "texts/Utf8Texts.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// One record per lead byte: its Region every pair of that lead byte, each
// followed by a space so that a pair no character has cannot take the next
// pair's lead byte; its Org only the pairs iconv reads. A last record holds
// every byte from 0x80 on alone.
std::vector<qqwry::WriterRecord> EveryCodeRecords() {
    const reference::GbkCodes& codes = reference::GbkCodes::Get();
    std::vector<qqwry::WriterRecord> records;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        std::string region, org;
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            region += pair + " ";
            if (codes.Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail))) org += pair + " ";
        }
        const uint32_t start = (lead - 0x81) << 24;
        records.push_back({start, start + 0xFFFFFF, region, org});
    }
    std::string singles = "a";
    for (unsigned b = 0x80; b <= 0xFF; ++b) singles += static_cast<char>(b) + " "s;
    records.push_back({0xFE000000u, UINT32_MAX, singles, ""});
    return records;
}

// 1 MiB of runs of two-byte characters between ASCII letters and the odd
// euro sign or pair no character has, so that a start inside a character
// reads the pairs out of step with the text's own start for a while.
std::string LongText() {
    const reference::GbkCodes& codes = reference::GbkCodes::Get();
    std::mt19937 random(22);
    std::string text;
    while (text.size() < (1u << 20)) {
        const uint32_t pick = static_cast<uint32_t>(random() % 64);
        if (pick == 0) {
            text += static_cast<char>('a' + random() % 26);
        } else if (pick == 1) {
            text += '\x80';
        } else {
            uint8_t lead, trail;
            do {
                lead = static_cast<uint8_t>(0x81 + random() % 0x7E);
                trail = static_cast<uint8_t>(0x40 + random() % 0xBF);
            } while (pick > 2 && !codes.Pair(lead, trail));
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    }
    text.resize(1u << 20);
    return text;
}

// Where the characters of `text` begin, read from its first byte: in the
// text, and in its UTF-8 form.
std::vector<std::pair<uint32_t, size_t>> CharacterStarts(const std::string& text) {
    const reference::GbkCodes& codes = reference::GbkCodes::Get();
    std::vector<std::pair<uint32_t, size_t>> starts;
    size_t converted = 0;
    for (size_t i = 0; i < text.size();) {
        starts.emplace_back(static_cast<uint32_t>(i), converted);
        const auto b = static_cast<uint8_t>(text[i]);
        const size_t length = b >= 0x80 && i + 1 < text.size() && codes.Pair(b, static_cast<uint8_t>(text[i + 1])) ? 2 : 1;
        converted += reference::GbkToUtf8(text.substr(i, length)).size();
        i += length;
    }
    return starts;
}

// The text, then an Org "O", then one record per offset, each moving into
// the text at that offset, then the index.
std::string LongTextFile(const std::string& text, const std::vector<uint32_t>& offsets) {
    constexpr uint32_t kTextAt = 8;
    const uint32_t recordsAt = kTextAt + static_cast<uint32_t>(text.size()) + 3;
    const auto count = static_cast<uint32_t>(offsets.size());
    std::string records, index;
    for (uint32_t i = 0; i < count; ++i) {
        records += U32(i << 24 | 0xFFFFFF) + "\x01"s + U24(kTextAt + offsets[i]);
        index += Entry(i << 24, recordsAt + 8 * i);
    }
    const uint32_t firstIndex = recordsAt + static_cast<uint32_t>(records.size());
    return Header(firstIndex, firstIndex + 7 * (count - 1)) + text + "\0O\0"s + records + index;
}

// The bytes a UTF-8 handle holds for its texts, by the library's own count.
size_t Utf8TextBytes(const norrith_db* db) { return db->Utf8 ? db->Utf8->TextBytes() : 0; }

}  // namespace

TEST(HandleUtf8Iconv, EveryGbkCodeConvertsAndIsFoundAsIconvHasIt) {
    const auto records = EveryCodeRecords();
    Handle utf8 = OpenBytes(qqwry::BuildDatabase(records), NORRITH_UTF8);
    ASSERT_TRUE(utf8);
    for (uint32_t i = 1; i <= records.size(); ++i) {
        const qqwry::WriterRecord& r = records[i - 1];
        SCOPED_TRACE("record " + std::to_string(i));
        const Answer got = Get(utf8.get(), i);
        EXPECT_EQ(got.Region, reference::GbkToUtf8(r.Region));
        EXPECT_EQ(got.Org, reference::GbkToUtf8(r.Org));
        // Each character written back in GBK: the whole Org, found exactly.
        if (!r.Org.empty()) {
            EXPECT_EQ(Search(utf8.get(), 0, got.Org, NORRITH_SEARCH_ORG | NORRITH_SEARCH_EXACT).Index, i);
        }
    }
}

// Many records reading one long text from its character starts share one
// conversion of it, whatever the order of their offsets.
TEST(HandleUtf8Iconv, OneLongTextReadFromManyCharactersIsConvertedOnce) {
    const std::string text = LongText();
    const auto starts = CharacterStarts(text);
    std::vector<std::pair<uint32_t, size_t>> picked;
    for (size_t k = 0; k < 255; ++k) picked.push_back(starts[k * (starts.size() / 255)]);
    picked.push_back(starts.back());
    std::shuffle(picked.begin(), picked.end(), std::mt19937(5));
    std::vector<uint32_t> offsets;
    for (const auto& start : picked) offsets.push_back(start.first);
    const std::string bytes = LongTextFile(text, offsets);

    Handle utf8 = OpenBytes(bytes, NORRITH_UTF8);
    ASSERT_TRUE(utf8);
    EXPECT_LE(Utf8TextBytes(utf8.get()), 2 * bytes.size());

    // A text from a character start converts as the tail of the whole.
    const std::string whole = reference::GbkToUtf8(text);
    for (uint32_t i = 0; i < offsets.size(); ++i) {
        const Answer got = Lookup(utf8.get(), i << 24 | 0x123456);
        ASSERT_EQ(got.Index, i + 1);
        ASSERT_TRUE(got.Region == std::string_view(whole).substr(picked[i].second)) << "record " << i + 1;
        EXPECT_EQ(got.Org, "O");
    }
}

// Records that start inside two-byte characters of one long text, each
// reading it out of step until the next character both readings share. A
// UTF-8 text is one run of bytes ending in 0x00, so each such record would
// need a converted copy of the rest of the text: the handle holds no more
// than a small multiple of the file, or refuses the file as too large.
TEST(HandleUtf8Iconv, OneLongTextReadFromInsideCharactersIsNotMultiplied) {
    const std::string text = LongText();
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 256; ++i) offsets.push_back(i * 4093);
    const std::string bytes = LongTextFile(text, offsets);

    norrith_db* db = nullptr;
    char message[256];
    const int code = norrith_open_memory(bytes.data(), bytes.size(), NORRITH_UTF8, &db, message, sizeof message);
    Handle utf8(db);
    if (code == NORRITH_OK) {
        EXPECT_LE(Utf8TextBytes(utf8.get()), 8 * bytes.size());
        for (uint32_t i = 0; i < offsets.size(); i += 5)
            ASSERT_TRUE(Get(utf8.get(), i + 1).Region == reference::GbkToUtf8(text.substr(offsets[i]))) << "record " << i + 1;
    } else {
        EXPECT_EQ(code, NORRITH_TOO_LARGE) << message;
        EXPECT_EQ(db, nullptr);
    }
    // GBK texts are the file's own bytes: the file opens.
    EXPECT_TRUE(OpenBytes(bytes, NORRITH_GBK));
}
