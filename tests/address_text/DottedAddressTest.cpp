// Texts typed by users: how they are trimmed, the rule for typed addresses,
// and the grid's way of writing addresses and ranges.
#include <gtest/gtest.h>

#include <utility>

#include "DottedAddress.h"
#include "TypedText.h"

namespace {

using address_text::ParseTypedAddress;

// Octets above 255 would spill into the next byte; the tests pass only values from 0 to 255.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(DottedAddressTest, TypedAddressesReadAsTheProgramReadsThem) {
    // Parts after the fourth are ignored, a space may follow a dot, leading zeros still read as
    // decimal, and 0x, x or $ marks hex; "-0" passes because its value is 0.
    const std::pair<const char*, uint32_t> accepted[] = {
        {"1.2.3.4", Ip(1, 2, 3, 4)},        {"255.255.255.255", 0xFFFFFFFFu},
        {"1.2.3.4.5", Ip(1, 2, 3, 4)},      {"1.2.3.4.", Ip(1, 2, 3, 4)},
        {"1.2.3.4...", Ip(1, 2, 3, 4)},     {"1. 2. 3. 4", Ip(1, 2, 3, 4)},
        {"+1.2.3.4", Ip(1, 2, 3, 4)},       {"01.002.003.004", Ip(1, 2, 3, 4)},
        {"-0.0.0.0", 0},                    {"0x7f.0.0.1", Ip(127, 0, 0, 1)},
        {"x7F.0.0.1", Ip(127, 0, 0, 1)},    {"$7f.0.0.1", Ip(127, 0, 0, 1)},
        {"0000000000010.0.0.1", Ip(10, 0, 0, 1)},
    };
    // ASSERT ends this test at the first failure, before an empty optional is dereferenced.
    for (const auto& [text, value] : accepted) {
        const auto parsed = ParseTypedAddress(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    // Rejected: fewer than four parts, empty parts, values over 255, trailing characters, blanks
    // before a dot or at the end, a sign joined to a hex mark, hex with no digits, and a trailing
    // non-ASCII byte pair.
    for (const char* text : {"", "1.2.3", "1.2.3.", "1..2.3", ".1.2.3", "1.2.3.256", "1.2.3.-1", "1.2.3.4x",
                             "1.2.3.4 ", "1 .2.3.4", "a.b.c.d", "-$1.2.3.4", "+x1.2.3.4", "0x.1.2.3",
                             "99999999999.1.2.3", "1.2.3.0x100", "0xFFFFFFFF.1.2.3", "1.2.3.4\xC2\xA0"})
        EXPECT_FALSE(ParseTypedAddress(text).has_value()) << text;
}

TEST(DottedAddressTest, RangesAreWrittenAsTheGridWritesThem) {
    const struct {
        uint32_t Start, End;
        const char* Text;
    } cases[] = {{Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "1.0.0.0 - 1.0.0.255"},
                 {Ip(3, 0, 0, 0), Ip(3, 0, 0, 0), "3.0.0.0"},
                 {0, 0, ""},
                 {0, 1, "0.0.0.0 - 0.0.0.1"},
                 {Ip(10, 0, 0, 1), 0xFFFFFFFFu, "10.0.0.1 - 255.255.255.255"}};
    for (const auto& c : cases) {
        // Starts non-empty, to check that AppendRange adds to the string instead of replacing it.
        std::string text = "x";
        address_text::AppendRange(text, c.Start, c.End);
        EXPECT_EQ(text, std::string("x") + c.Text);
        EXPECT_EQ(address_text::FormatRange(c.Start, c.End), c.Text);
    }
}

// Only codes 32 and below go: a byte of a UTF-8 character past ASCII, or a
// UTF-16 unit whose low byte is a blank, stays.
TEST(TypedTextTest, TrimsLowCharactersFromBothEndsInEitherWidth) {
    using address_text::TrimTyped;
    const std::pair<std::string_view, std::string_view> bytes[] = {
        {" \t1.2.3.4\r\n", "1.2.3.4"}, {"\x01" "a b\x1f", "a b"}, {"   ", ""}, {"", ""},
        {"\xA0x\xA0", "\xA0x\xA0"},   {"\xE3\x80\x80x", "\xE3\x80\x80x"}};
    for (const auto& [text, kept] : bytes) EXPECT_EQ(TrimTyped(text), kept) << testing::PrintToString(text);
    EXPECT_EQ(TrimTyped(std::u16string_view(u"\t\u0120x\u3000 ")), u"\u0120x\u3000");
    // Text made only of low characters trims to empty, in UTF-16 as in bytes.
    EXPECT_EQ(TrimTyped(std::u16string_view(u" \n")), u"");
}

}  // namespace
