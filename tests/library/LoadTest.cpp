// Loading: the header and index checks, the errors, and what a failed load leaves.
#include <cerrno>
#include <cstring>
#include <filesystem>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "LibraryFixture.h"
#include "NorrithLoadError.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// A file of `size` zero bytes with the given header. Zeroed entries point at
// offset 0, whose 4 bytes always lie in the file, so only the header and the
// entry positions decide.
std::string ZeroFile(uint32_t first, uint32_t last, size_t size) {
    std::string bytes(size, '\0');
    bytes.replace(0, std::min<size_t>(8, size), Header(first, last).substr(0, std::min<size_t>(8, size)));
    return bytes;
}

// Five records whose entries point at offset 0, except record `bad`, whose
// EndIP runs one byte past the end of the file.
std::string FiveRecordsOneCut(int bad) {
    std::string bytes = Header(9, 9 + 4 * 7) + std::string(1, '\0');
    const uint32_t size = 9 + 5 * 7 + 4;
    for (int i = 1; i <= 5; ++i) bytes += Entry(0, i == bad ? size - 3 : 0);
    return bytes + U32(0);
}

// 40 records whose index ends a file of about 200 KB, so that the record
// offsets' top bytes are not all zero; every entry points at the zeros after
// the header except record `odd`'s, which points `back` bytes before the end
// of the file, or at `back` itself when it is 2^24 or above.
std::string LongIndexFile(int odd, uint32_t back) {
    const uint32_t records = 40, first = 0x30000, size = first + records * 7;
    std::string bytes = Header(first, first + (records - 1) * 7) + std::string(first - 8, '\0');
    for (uint32_t i = 1; i <= records; ++i)
        bytes += Entry(0, static_cast<int>(i) != odd ? 8 : back >= 1u << 24 ? back - (1u << 24) : size - back);
    return bytes;
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    bool loads;
    int32_t count;
};

}  // namespace

TEST(Load, WorkedFile) {
    ASSERT_TRUE(Load(WorkedFile()));
    EXPECT_EQ(GetIPCount(), 2);
    TIPInfoRec* r = GetIPInfoRec(2, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Index, 2);
    EXPECT_EQ(r->StartIP, Ip(1, 0, 0, 0));
    EXPECT_EQ(r->EndIP, Ip(255, 255, 255, 255));
    EXPECT_STREQ(r->Region, "X");
    EXPECT_STREQ(r->Org, "");
    r = GetIPInfoRec(1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->StartIP, 0u);
    EXPECT_EQ(r->EndIP, Ip(0, 255, 255, 255));
    EXPECT_STREQ(r->Region, "X");
    EXPECT_STREQ(r->Org, "Y");
    EXPECT_EQ(GetIPInfoRec(0, 0), nullptr);
    EXPECT_EQ(GetIPInfoRec(3, 0), nullptr);
}

TEST(Load, HeaderAndIndexRules) {
    const HeaderCase cases[] = {
        {"empty file", "", false, 0},
        {"7 bytes", ZeroFile(9, 12, 7), false, 0},
        {"header only", ZeroFile(9, 12, 8), false, 0},
        {"index at 8", ZeroFile(8, 15, 22), false, 0},
        {"index at 9", ZeroFile(9, 12, 16), true, 1},
        {"last equals first", ZeroFile(9, 9, 16), false, 0},
        {"last before first", ZeroFile(16, 9, 30), false, 0},
        {"one entry cut short", ZeroFile(9, 12, 15), false, 0},
        {"difference 20 gives 3 records", ZeroFile(9, 29, 30), true, 3},
        {"last at the end of the file", ZeroFile(9, 16, 16), false, 0},
        {"last past the end", ZeroFile(9, 17, 16), false, 0},
        {"first with its top bit set", ZeroFile(0x80000009u, 0x80000010u, 32), false, 0},
        {"last with its top bit set", ZeroFile(9, 0x80000000u, 32), false, 0},
        {"EndIP cut by the end", Header(9, 10) + "\0"s + Entry(0, 17) + U24(0), false, 0},
        {"EndIP ends at the end", Header(9, 10) + "\0"s + Entry(0, 16) + U32(7), true, 1},
        {"first of five EndIPs cut", FiveRecordsOneCut(1), false, 0},
        {"fourth of five EndIPs cut", FiveRecordsOneCut(4), false, 0},
        {"last of five EndIPs cut", FiveRecordsOneCut(5), false, 0},
        {"five whole records", FiveRecordsOneCut(0), true, 5},
        {"long index, every EndIP far from the end", LongIndexFile(0, 0), true, 40},
        {"long index, an EndIP ending at the end", LongIndexFile(3, 4), true, 40},
        {"long index, an EndIP cut", LongIndexFile(3, 3), false, 0},
        {"long index, the last EndIP cut", LongIndexFile(40, 3), false, 0},
        {"long index, an EndIP far past the end", LongIndexFile(20, (1u << 24) + 0xFFFFFF), false, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(WorkedFile()));
        EXPECT_EQ(Load(c.bytes), c.loads);
        // A refused file leaves the worked file in place.
        EXPECT_EQ(GetIPCount(), c.loads ? c.count : 2);
        if (!c.loads) {
            ASSERT_NE(GetIPInfoRec(2, 0), nullptr);
            EXPECT_STREQ(GetIPInfoRec(2, 0)->Region, "X");
        }
    }
}

TEST(Load, RefusedFileKeepsTheDatabaseButDropsTheHandedOutTexts) {
    ASSERT_TRUE(Load(WorkedFile()));
    TIPInfoRec* r = GetIPInfoRec(1, 0);
    ASSERT_STREQ(r->Org, "Y");
    EXPECT_FALSE(Load(ZeroFile(8, 15, 22)));
    // Record 1 was cached: the cache is gone, so a quick fetch has no texts.
    r = GetIPInfoRec(1, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->EndIP, Ip(0, 255, 255, 255));
    EXPECT_STREQ(r->Region, "");
    EXPECT_STREQ(r->Org, "");
    EXPECT_STREQ(GetIPInfoRec(1, 0)->Org, "Y");
}

TEST(Load, MissingFileRaisesCannotOpenAndKeepsTheDatabase) {
    ASSERT_TRUE(Load(WorkedFile()));
    const std::string path = "/nonexistent/folder/数据库.dat";
    try {
        LoadQQWry(path.c_str());
        FAIL() << "no error raised";
    } catch (const ENorrithLoadError& e) {
        EXPECT_EQ(e.kind(), ENorrithLoadError::Kind::CannotOpen);
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(GetIPCount(), 2);
    EXPECT_STREQ(GetIPInfoRec(1, 0)->Org, "Y");
}

TEST(Load, FoldersAndPipesAreNotOpened) {
    TempFile file(WorkedFile());
    const std::string folder = std::filesystem::path(file.Path()).parent_path().string();
    EXPECT_THROW(LoadQQWry(folder.c_str()), ENorrithLoadError);
#if !defined(_WIN32)
    const std::string fifo = folder + "/pipe.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_THROW(LoadQQWry(fifo.c_str()), ENorrithLoadError);  // must not wait for a writer
#endif
    EXPECT_THROW(LoadQQWry(nullptr), ENorrithLoadError);
}

TEST(Load, FileTooLargeIsRefusedWhole) {
    ASSERT_TRUE(Load(WorkedFile()));
    TempFile file("");
    // Sparse: takes no disk space.
    std::filesystem::resize_file(file.Path(), 0x80000000ULL);
    try {
        LoadQQWry(file.Path().c_str());
        FAIL() << "no error raised";
    } catch (const ENorrithLoadError& e) {
        EXPECT_EQ(e.kind(), ENorrithLoadError::Kind::TooLarge);
        EXPECT_EQ(std::string(e.what()), "File too large: " + file.Path());
    }
    EXPECT_EQ(GetIPCount(), 2);
}

namespace {

// Sparse files, each with a header that fails a rule: the file's size alone,
// 2^31 - 1 bytes, would take seconds and gigabytes to read.
struct HugeFileCase {
    const char* name;
    std::string header;
    uint64_t size;
};

const HugeFileCase kHugeFilesWithBadHeaders[] = {
    {"index at 8", Header(8, 15), 0x7FFFFFFF},
    {"last equals first", Header(9, 9), 0x7FFFFFFF},
    {"last before first", Header(0x7000000, 9), 0x7FFFFFFF},
    {"first with its top bit set", Header(0x80000009u, 0x80000010u), 0x7FFFFFFF},
    {"last past the end", Header(9, 0x40000001), 0x40000000},
};

// Loads each file after a good load: false, and the good database stays.
void ExpectHugeFilesRefused() {
    for (const HugeFileCase& c : kHugeFilesWithBadHeaders) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(WorkedFile()));
        TempFile file(c.header);
        std::filesystem::resize_file(file.Path(), c.size);
        EXPECT_FALSE(LoadQQWry(file.Path().c_str()));
        EXPECT_EQ(GetIPCount(), 2);
        ASSERT_NE(GetIPInfoRec(1, 0), nullptr);
        EXPECT_STREQ(GetIPInfoRec(1, 0)->Org, "Y");
    }
}

}  // namespace

TEST(Load, BadHeaderOfAHugeFileIsRefusedAsAnyBadHeader) { ExpectHugeFilesRefused(); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
namespace {
// In a child process: a good load, then a file too big for the memory left.
[[noreturn]] void LoadWithTooLittleMemory(const std::string& path) {
    if (!Load(WorkedFile())) _exit(3);
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
    try {
        LoadQQWry(path.c_str());
    } catch (const ENorrithLoadError& e) {
        const bool kept = GetIPCount() == 2 && GetIPInfoRec(2, 0) != nullptr;
        const bool message = std::string(e.what()) == "Out of memory while expanding memory stream";
        _exit(e.kind() == ENorrithLoadError::Kind::OutOfMemory && kept && message ? 0 : 4);
    }
    _exit(5);
}
// Under a memory limit far below the files' size: reading one whole would
// raise the out-of-memory error instead of refusing it.
[[noreturn]] void RefuseHugeFilesWithTooLittleMemory() {
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
    ExpectHugeFilesRefused();
    _exit(testing::Test::HasFailure() ? 4 : 0);
}
}  // namespace

TEST(LoadDeathTest, BadHeaderOfAHugeFileIsRefusedBeforeReadingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RefuseHugeFilesWithTooLittleMemory(), testing::ExitedWithCode(0), "");
}

TEST(LoadDeathTest, OutOfMemoryKeepsTheDatabase) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A header that passes, so that the whole file is wanted in memory.
    TempFile file(Header(9, 16));
    ASSERT_EQ(truncate(file.Path().c_str(), 0x7FFFFFF0LL), 0);
    EXPECT_EXIT(LoadWithTooLittleMemory(file.Path()), testing::ExitedWithCode(0), "");
}
#endif

TEST(Load, LoadingAgainReadsRecordsAfresh) {
    TempFile first(WorkedFile());
    ASSERT_TRUE(LoadQQWry(first.Path().c_str()));
    const char* before = GetIPInfoRec(1, 0)->Region;
    ASSERT_TRUE(LoadQQWry(first.Path().c_str()));
    TIPInfoRec* r = GetIPInfoRec(1, 0);
    EXPECT_STREQ(r->Region, "X");
    EXPECT_NE(r->Region, before);  // a new image, read again
    // A different database replaces the first one whole.
    ASSERT_TRUE(Load(std::vector<qqwry::WriterRecord>{{Ip(9, 0, 0, 0), Ip(9, 0, 0, 9), "A", "B"}}));
    EXPECT_EQ(GetIPCount(), 1);
    EXPECT_STREQ(GetIPInfoRec(1, 0)->Region, "A");
}

namespace {

uint32_t ArgOf(uint32_t numeric) {
    return Arg(static_cast<int>(numeric >> 24), static_cast<int>(numeric >> 16 & 0xFF), static_cast<int>(numeric >> 8 & 0xFF),
               static_cast<int>(numeric & 0xFF));
}

// `count` adjacent ranges of 256 addresses from 0, each record's Region its
// number, for files of a few megabytes.
std::vector<qqwry::WriterRecord> NumberedRecords(int count) {
    std::vector<qqwry::WriterRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back({static_cast<uint32_t>(i) << 8, static_cast<uint32_t>(i) << 8 | 0xFF, std::to_string(i + 1), "o"});
    return records;
}

}  // namespace

TEST(Load, LargeFilesOneAfterAnotherEachReadWhole) {
    // Larger, smaller, larger again, larger still, and a small one: the
    // memory of one image may serve the next, which must then hold only the
    // new file, and memory too small for the next must not.
    for (const int count : {130000, 60000, 150000, 260000, 1000}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(Load(NumberedRecords(count)));
        ASSERT_EQ(GetIPCount(), count);
        for (const int i : {1, count / 2, count}) {
            const TIPInfoRec* r = SearchIP(ArgOf(static_cast<uint32_t>(i - 1) << 8 | 0x7F));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->Index, i);
            EXPECT_EQ(r->Region, std::to_string(i));
            EXPECT_STREQ(GetIPInfoRec(count, 0)->Org, "o");
        }
        EXPECT_EQ(SearchIP(ArgOf(static_cast<uint32_t>(count) << 8)), nullptr);
    }
}

TEST(Load, ErrorIsCaughtAcrossTheLibraryBoundary) {
    // The exception type is caught here although the library exports nothing
    // for it: it is defined wholly in the header.
    try {
        LoadQQWry("/nonexistent");
    } catch (const std::runtime_error& e) {
        EXPECT_NE(dynamic_cast<const ENorrithLoadError*>(&e), nullptr);
    }
}
