// Address texts: the program's rule for typed addresses, the dump's strict
// rule, and the grid's way of writing ranges.
#include <gtest/gtest.h>

#include <random>

#include "AddressText.h"
#include "TestAddresses.h"

namespace {

using cli::ParseDumpAddress;
using cli::ParseTypedAddress;

using tooltest::Ip;

TEST(AddressTextTest, TypedAddressesReadAsTheProgramReadsThem) {
    const std::pair<const char*, uint32_t> accepted[] = {
        {"1.2.3.4", Ip(1, 2, 3, 4)},        {"255.255.255.255", 0xFFFFFFFFu},
        {"1.2.3.4.5", Ip(1, 2, 3, 4)},      {"1.2.3.4.", Ip(1, 2, 3, 4)},
        {"1.2.3.4...", Ip(1, 2, 3, 4)},     {"1. 2. 3. 4", Ip(1, 2, 3, 4)},
        {"+1.2.3.4", Ip(1, 2, 3, 4)},       {"01.002.003.004", Ip(1, 2, 3, 4)},
        {"-0.0.0.0", 0},                    {"0x7f.0.0.1", Ip(127, 0, 0, 1)},
        {"x7F.0.0.1", Ip(127, 0, 0, 1)},    {"$7f.0.0.1", Ip(127, 0, 0, 1)},
        {"0000000000010.0.0.1", Ip(10, 0, 0, 1)},
    };
    for (const auto& [text, value] : accepted) {
        const auto parsed = ParseTypedAddress(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    for (const char* text : {"", "1.2.3", "1.2.3.", "1..2.3", ".1.2.3", "1.2.3.256", "1.2.3.-1", "1.2.3.4x",
                             "1.2.3.4 ", "1 .2.3.4", "a.b.c.d", "-$1.2.3.4", "+x1.2.3.4", "0x.1.2.3",
                             "99999999999.1.2.3", "1.2.3.0x100"})
        EXPECT_FALSE(ParseTypedAddress(text).has_value()) << text;
}

TEST(AddressTextTest, DumpAddressesAcceptExactlyWhatFormatWrites) {
    for (const char* text : {"01.2.3.4", "1.2.3.04", "1.2.3", "1.2.3.4.", " 1.2.3.4", "1.2.3.4 ", "+1.2.3.4",
                             "0x1.2.3.4", "1.2.3.256", "1.2.3.1000", "1..3.4", ""})
        EXPECT_FALSE(ParseDumpAddress(text).has_value()) << text;

    std::mt19937 random(7);
    for (uint32_t value : {0u, 0xFFFFFFFFu, Ip(10, 0, 0, 1), Ip(100, 20, 3, 0)}) {
        EXPECT_EQ(ParseDumpAddress(cli::FormatAddress(value)), value);
    }
    for (int i = 0; i < 10000; ++i) {
        const auto value = static_cast<uint32_t>(random());
        ASSERT_EQ(ParseDumpAddress(cli::FormatAddress(value)), value) << cli::FormatAddress(value);
    }
    EXPECT_EQ(cli::FormatAddress(Ip(10, 0, 0, 1)), "10.0.0.1");
}

TEST(AddressTextTest, RangesAreWrittenAsTheGridWritesThem) {
    const struct {
        uint32_t Start, End;
        const char* Text;
    } cases[] = {{Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "1.0.0.0 - 1.0.0.255"},
                 {Ip(3, 0, 0, 0), Ip(3, 0, 0, 0), "3.0.0.0"},
                 {0, 0, ""},
                 {0, 1, "0.0.0.0 - 0.0.0.1"}};
    for (const auto& c : cases) {
        std::string text;
        cli::AppendRange(text, c.Start, c.End);
        EXPECT_EQ(text, c.Text);
    }
    EXPECT_EQ(cli::ToSearchValue(Ip(1, 2, 3, 4)), 0x04030201u);
}

}  // namespace
