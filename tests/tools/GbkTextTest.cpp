// Reading GBK without iconv: the library's decoder, which the tool reads
// texts with too, must answer exactly as iconv's CP936 does, valid or not,
// for every character and every pair of characters that can follow each
// other. A refusal here is a U+FFFD from the decoder, so this also shows
// that no GBK character reads as U+FFFD, which the tool takes as the mark
// of bytes that were not GBK.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "texts/GbkCodec.h"
#include "GbkText.h"

namespace {

std::optional<std::string> IconvToUtf8(iconv_t converter, const std::string& gbk) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out(gbk.size() * 4 + 8, '\0');
    char* inPtr = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

class GbkDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        FIconv = iconv_open("UTF-8", "CP936");
        ASSERT_NE(FIconv, reinterpret_cast<iconv_t>(-1));
    }
    void TearDown() override { iconv_close(FIconv); }

    // Counts the inputs where the two disagree, reporting the first few.
    void Compare(const std::string& gbk, int& differences) {
        const auto expected = IconvToUtf8(FIconv, gbk);
        const auto got = cli::GbkText::ToUtf8(gbk);
        if (got == expected) return;
        if (++differences <= 5) {
            std::string hex;
            for (const char c : gbk) {
                hex.push_back(' ');
                hex.append(std::to_string(static_cast<unsigned char>(c)));
            }
            ADD_FAILURE() << "bytes" << hex << ": " << (got ? *got : "(refused)") << " against iconv's "
                          << (expected ? *expected : "(refused)");
        }
    }

    iconv_t FIconv = reinterpret_cast<iconv_t>(-1);
};

TEST_F(GbkDecoding, AgreesWithIconvOnEveryOneAndTwoByteText) {
    int differences = 0;
    Compare("", differences);
    for (int a = 0; a < 256; ++a) {
        Compare(std::string(1, static_cast<char>(a)), differences);
        for (int b = 0; b < 256; ++b) Compare({static_cast<char>(a), static_cast<char>(b)}, differences);
    }
    EXPECT_EQ(differences, 0);
}

// A third byte after each non-ASCII pair: where a refused pair leaves off and
// how a cut-off character at the end is taken.
TEST_F(GbkDecoding, AgreesWithIconvWhereAPairIsFollowed) {
    int differences = 0;
    for (int a = 0x80; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (const int c : {0x00, 0x41, 0x7F, 0x80, 0x81, 0xA1, 0xFE, 0xFF})
                Compare({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)}, differences);
    EXPECT_EQ(differences, 0);
}

TEST(GbkText, RoundTrips) {
    cli::GbkText gbk;
    const std::string text = "北京 example.net €";
    const auto bytes = gbk.ToGbk(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(gbk.ToUtf8(*bytes), text);
    EXPECT_FALSE(gbk.ToGbk("\xFF"));
}

// The tool refuses input texts by the rule that the library encodes search
// texts with; a character cut off where the text ends must not be read past.
TEST(Utf8Validity, TakesWellFormedTextsOnly) {
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"example.net", true},
        {"a\0b"s, true},                   // 0x00 is a character here
        {"\xC2\x80\xDF\xBF", true},        // the ends of two bytes
        {"\xE4\xB8\xAD", true},            // 中
        {"\xEF\xBF\xBF", true},            // U+FFFF
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
        {"\xC0\x80", false},               // overlong 0x00
        {"\xC1\xBF", false},               // overlong
        {"\xE0\x9F\xBF", false},           // overlong three bytes
        {"\xF0\x8F\xBF\xBF", false},       // overlong four bytes
        {"\xED\xA0\x80", false},           // a surrogate
        {"\xF4\x90\x80\x80", false},       // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},   // five bytes
        {"\x80", false},                   // a continuation alone
        {"a\xE4\xB8", false},              // cut off at the end
        {"\xE4\xB8\0"s, false},            // cut off by 0x00
        {"\xC3" "a", false},
    };
    for (const auto& [text, valid] : cases) {
        // Copied so that a read past the end shows under the sanitizers.
        const auto copy = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), copy.get());
        EXPECT_EQ(norrith::IsValidUtf8(copy.get(), text.size()), valid) << testing::PrintToString(text);
    }
}

}  // namespace
