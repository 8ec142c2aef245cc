// Address texts: the dump's strict rule, which reads back exactly what the
// tool writes (the shared typed rule and ranges are tested with address_text).
#include <gtest/gtest.h>

#include <random>

#include "AddressText.h"
#include "TestAddresses.h"

namespace {

using cli::ParseDumpAddress;

using tooltest::Ip;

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

}  // namespace
