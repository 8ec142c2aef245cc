// TryLoadQQWry: the load as a number and a message, for callers that cannot
// catch an exception. Every case starts with the worked file loaded, so that
// what a failed load leaves behind shows.
#include <cstring>
#include <optional>

#include "LibraryFixture.h"

using namespace testdb;

namespace {

// One record, 0.0.0.0 to 255.255.255.255, Region "A".
std::string OneRecordFile() {
    using namespace std::string_literals;
    return Header(9, 12) + "\0"s + Entry(0, 16) + U32(0xFFFFFFFF) + "A\0\0"s;
}

enum class PathKind { OneRecord, HeaderOnly, Missing, Null };

struct TryLoadCase {
    const char* name;
    PathKind path;
    int32_t messageSize;  // of a 32-byte buffer; -1 passes a null buffer
    int32_t result;
    // What the buffer holds afterwards; nullopt: untouched.
    std::optional<std::string> message;
};

constexpr char kUntouched = '#';

}  // namespace

TEST(TryLoad, ResultMessageAndWhatStays) {
    TempFile oneRecord(OneRecordFile());
    TempFile headerOnly(Header(9, 12));
    const std::string missing = oneRecord.Path() + ".missing";
    const std::string cannotOpen = "Cannot open file " + missing;

    const TryLoadCase cases[] = {
        {"valid file", PathKind::OneRecord, 32, 1, ""},
        {"valid file, null buffer", PathKind::OneRecord, -1, 1, std::nullopt},
        {"not a database", PathKind::HeaderOnly, 32, 0, ""},
        {"missing file", PathKind::Missing, 200, -1, cannotOpen},
        {"message cut to fit", PathKind::Missing, 8, -1, "Cannot "},
        {"room for the NUL only", PathKind::Missing, 1, -1, ""},
        {"size 0 writes nothing", PathKind::Missing, 0, -1, std::nullopt},
        {"negative size writes nothing", PathKind::Missing, -5, -1, std::nullopt},
        {"null buffer", PathKind::Missing, -1, -1, std::nullopt},
        {"null path", PathKind::Null, 32, -1, "Cannot open file "},
    };
    for (const TryLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(WorkedFile()));
        const char* path = nullptr;
        switch (c.path) {
        case PathKind::OneRecord: path = oneRecord.Path().c_str(); break;
        case PathKind::HeaderOnly: path = headerOnly.Path().c_str(); break;
        case PathKind::Missing: path = missing.c_str(); break;
        case PathKind::Null: break;
        }
        char buffer[256];
        std::memset(buffer, kUntouched, sizeof buffer);
        const bool nullBuffer = c.messageSize == -1;

        EXPECT_EQ(TryLoadQQWry(path, nullBuffer ? nullptr : buffer, c.messageSize), c.result);

        if (c.message) {
            EXPECT_EQ(std::string(buffer), *c.message);
        } else {
            EXPECT_EQ(buffer[0], kUntouched);
        }
        // Nothing written past the size given.
        const size_t limit = c.messageSize > 0 && !nullBuffer ? static_cast<size_t>(c.messageSize) : 0;
        EXPECT_EQ(buffer[limit], kUntouched);

        // Only a successful load replaces the worked file.
        EXPECT_EQ(GetIPCount(), c.result == 1 ? 1 : 2);
        const TIPInfoRec* first = GetIPInfoRec(1, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->Region, c.result == 1 ? "A" : "X");
    }
}
