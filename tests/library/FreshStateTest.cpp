// Runs in its own process: the library's state before any load.
#include <gtest/gtest.h>

#include "norrith.h"

TEST(FreshLibrary, AnswersNothingBeforeAnyLoad) {
    EXPECT_EQ(GetIPCount(), 0);
    EXPECT_EQ(GetIPInfoRec(1, 0), nullptr);
    EXPECT_EQ(GetIPInfoRec(1, 1), nullptr);
    EXPECT_EQ(SearchIP(0x04030201), nullptr);
    EXPECT_EQ(SearchRecord(1, "X", smRegion), nullptr);
}
