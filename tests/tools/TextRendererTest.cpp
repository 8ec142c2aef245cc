// The tool's text cache: what it hands out stays valid while a caller holds
// a record's two texts, however many texts pass through it.
#include <gtest/gtest.h>

#include <string>

#include "GbkText.h"
#include "TextRenderer.h"

namespace {

using cli::Encoding;
using cli::GbkText;
using cli::TextRenderer;

// Suffixes of one buffer: each a text of its own address, about 60,000
// bytes, together many times what the cache keeps. Each result is checked
// after the next call, as dump checks a Region after fetching the Org.
TEST(TextRenderer, TheLastTwoResultsStayValidAsTheCacheTurnsOver) {
    std::string buffer;
    for (int i = 0; i < 61500; ++i) buffer.push_back(static_cast<char>('a' + i % 26));
    GbkText gbk;
    for (Encoding encoding : {Encoding::Gbk, Encoding::Utf8}) {
        TextRenderer texts(encoding, gbk);
        std::string problem;
        const std::string* previous = nullptr;
        for (size_t i = 0; i < 1500; ++i) {
            const std::string* current = texts.Exact(buffer.c_str() + i, problem);
            ASSERT_NE(current, nullptr) << problem;
            if (previous != nullptr) {
                ASSERT_TRUE(*previous == buffer.substr(i - 1)) << "text " << i - 1 << " changed by the next call";
            }
            previous = current;
        }
    }
}

TEST(TextRenderer, LongAndShortTextsWithLineBreakers) {
    GbkText gbk;
    TextRenderer texts(Encoding::Utf8, gbk);
    const std::string longText = std::string(70000, 'x') + "\t" + std::string(10, 'y');
    for (const std::string& text : {longText, std::string("a\tb\nc")}) {
        std::string problem;
        EXPECT_EQ(texts.Exact(text.c_str(), problem), nullptr);
        EXPECT_NE(problem.find("TAB, CR or LF"), std::string::npos);
        std::string shown = text;
        for (char& c : shown)
            if (c == '\t' || c == '\n') c = ' ';
        EXPECT_TRUE(texts.Display(text.c_str()) == shown);
        EXPECT_TRUE(texts.Display(text.c_str()) == shown);  // again, from wherever it was kept
    }
}

}  // namespace
