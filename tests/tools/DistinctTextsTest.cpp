// Texts numbered by content wherever they lie: suffixes of one text in one
// buffer, copies in another, and texts of one length that differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DistinctTexts.h"

namespace {

using namespace std::string_literals;

TEST(TextNumbers, EqualContentsShareANumberWhereverTheyLie) {
    // One buffer holds "abcd", "xy" and "" back to back; the other holds a
    // copy of "bcd", "xz" (the length of "xy") and "d".
    const std::string one = "abcd\0xy\0\0"s;
    const std::string two = "bcd\0xz\0d\0"s;
    struct Case {
        const char* Text;
        const char* SameAs;  // null: a content of its own
    };
    const std::vector<Case> cases = {
        {one.c_str() + 0, nullptr},           // abcd
        {one.c_str() + 1, two.c_str() + 0},   // bcd, a suffix, and its copy
        {one.c_str() + 3, two.c_str() + 7},   // d
        {one.c_str() + 5, nullptr},           // xy
        {two.c_str() + 4, nullptr},           // xz
        {one.c_str() + 8, one.c_str() + 4},   // two empty texts
    };
    cli::TextNumbers numbers;
    std::vector<uint32_t> places, sames;
    for (const Case& c : cases) {
        places.push_back(numbers.Place(c.Text));
        sames.push_back(c.SameAs ? numbers.Place(c.SameAs) : places.back());
    }
    EXPECT_EQ(numbers.Place(cases[0].Text), places[0]) << "one address, one place";
    numbers.Number();

    EXPECT_EQ(numbers.Count(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(numbers.Of(sames[i]), numbers.Of(places[i]));
        EXPECT_EQ(numbers.Length(numbers.Of(places[i])), std::string(cases[i].Text).size());
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(numbers.Of(places[j]), numbers.Of(places[i]));
    }
}

}  // namespace
