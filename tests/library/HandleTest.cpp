// Handles: opening and its codes, what a null handle or a number out of range
// gives, and every answer set against the six exports on the same file.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "BrevandVersion.h"
#include "HandleFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

// The shape of a file whose index is fine but whose records reach their
// texts in every way a file may: inline, by a move into the middle of a text,
// by a return redirect, and several index entries naming one record.
std::string SharedRunFile() {
    // The run is 10 bytes: four ASCII letters, a two-byte pair from 0x80 up, then four more
    // letters. Every record's texts are drawn from it, directly or through a move.
    const std::string run = "LONG\xB0\xA1text"s;
    // Offsets follow the 8-byte header. Record 1 is a 4-byte end, the 10-byte run, its 0x00, then
    // "O1" and its 0x00, 18 bytes in all, so r2 = 26. Record 2 is 8 bytes (end, mode byte, 3-byte
    // offset), so r3 = 34. Record 3 adds "O2" and its 0x00 to those 8, 11 bytes, so r4 = 45.
    const uint32_t r1 = 8, r2 = r1 + 4 + static_cast<uint32_t>(run.size()) + 1 + 3, r3 = r2 + 8, r4 = r3 + 11;
    // Record 2 moves to r1 + 9, the second byte of the pair, so its texts start inside a
    // character. Record 3 takes its Region from r1 + 10, just past the pair, and keeps its own Org
    // "O2". Record 4 moves to r1 + 4, the start of the run, so it reads what record 1 holds.
    const std::string records = U32(0xFFFFFFFF) + run + "\0O1\0"s +
                                U32(0xFFFFFFFF) + "\x01"s + U24(r1 + 9) +
                                U32(0xFFFFFFFF) + "\x02"s + U24(r1 + 10) + "O2\0"s +
                                U32(0xFFFFFFFF) + "\x01"s + U24(r1 + 4);
    // Record 4 is 8 bytes, so the index begins at 45 + 8 = 53. With 8 entries of 7 bytes, the last
    // begins 7 * 7 bytes later.
    const uint32_t first = r4 + 8;
    // Index entry i starts at i << 24, and every record ends at 0xFFFFFFFF, so all eight ranges
    // overlap. r1 is named three times, r2 and r3 twice each, and r4 once.
    const uint32_t order[] = {r2, r1, r3, r4, r1, r2, r3, r1};
    std::string bytes = Header(first, first + 7 * 7) + records;
    for (uint32_t i = 0; i < 8; ++i) bytes += Entry(i << 24, order[i]);
    return bytes;
}

// Search texts drawn from the records: whole texts, their first and last
// bytes, letters in the other case, a lone lead byte and the second byte
// of a character, which must not match inside it.
std::vector<std::string> SearchTexts(const std::vector<qqwry::WriterRecord>& records) {
    // "\xB0" and "\xA1" are the two bytes of the pair in SharedRunFile taken alone. A search for
    // either must not match the pair. "zz-nowhere" is meant to match nothing.
    std::vector<std::string> texts = {"a", "A", "\xB0", "\xA1", "\x61", "e", "NET", "net", "zz-nowhere"};
    // The step is 1 + size / 8, so about eight records are sampled. For 300 records the step is
    // 38, giving i = 0, 38, ..., 266. With no writer records, as for hand-made files, nothing is
    // added here.
    for (size_t i = 0; i < records.size(); i += 1 + records.size() / 8)
        for (const std::string& t : {records[i].Region, records[i].Org}) {
            if (t.empty()) continue;
            texts.push_back(t);
            // The first two bytes may be one two-byte character or two ASCII letters. The second
            // half of the text may begin on the second byte of a character.
            texts.push_back(t.substr(0, 2));
            texts.push_back(t.substr(t.size() / 2));
            std::string swapped = t;
            // Only ASCII letters change case, by flipping bit 0x20. Bytes from 0x80 up are
            // negative as char, so they fall outside both ranges and stay as they are.
            for (char& c : swapped)
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
            texts.push_back(swapped);
        }
    return texts;
}

// What a test file is made of: its bytes and, when made by the writer, its records.
struct NamedFile {
    // Used as the SCOPED_TRACE label. An empty `records` means the file was made by hand, and
    // Addresses then reads the ranges back from the handle.
    const char* name;
    std::string bytes;
    std::vector<qqwry::WriterRecord> records;
};

// Two files come from the writer, with their records kept. Two are built by hand: WorkedFile and
// SharedRunFile.
std::vector<NamedFile> FilesOfEveryShape() {
    std::vector<NamedFile> files;
    const auto places = PlacesRecords(300);
    files.push_back({"in address order", qqwry::BuildDatabase(places), places});
    const auto overlapping = OverlappingRecords();
    files.push_back({"unordered and overlapping", qqwry::BuildDatabase(overlapping), overlapping});
    files.push_back({"worked file", WorkedFile(), {}});
    files.push_back({"shared runs of text", SharedRunFile(), {}});
    return files;
}

// The addresses to look up in `file`: the edges of its ranges where known,
// else of the ranges the handle reports.
std::vector<uint32_t> Addresses(const NamedFile& file, const norrith_db* db) {
    // Where writer records exist, their ranges are the truth, so the handle is not trusted to
    // report its own ranges.
    if (!file.records.empty()) return EdgeAddresses(file.records);
    std::vector<qqwry::WriterRecord> ranges;
    // Indexes run from 1 to norrith_count. Only First and Last are kept, because EdgeAddresses
    // needs the ranges alone.
    for (uint32_t i = 1; i <= norrith_count(db); ++i) {
        const Answer r = Get(db, i);
        ranges.push_back({r.First, r.Last, "", ""});
    }
    return EdgeAddresses(ranges);
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening

namespace {

// Each value names the input the loop's switch turns into a path. NullPath leaves the path null.
enum class Source { GoodFile, HeaderOnly, SevenBytes, Missing, Folder, Fifo, NullPath, TooLarge };

struct OpenCase {
    const char* name;
    Source source;
    unsigned flags;
    // The status norrith_open must return for this case.
    int code;
    // The message exactly, or, where it only has to name the file, nullopt.
    std::optional<std::string> message;
    // errno after the call, where norrith.h promises one; else 0.
    int error = 0;
};

}  // namespace

TEST(HandleOpen, CodesAndMessages) {
    const std::string good = qqwry::BuildDatabase(PlacesRecords(5));
    // Header(9, 12) alone is the 8 header bytes, with index offsets past the end of the file.
    // sevenBytes stops one byte short of a header.
    TempFile goodFile(good), headerOnly(Header(9, 12)), sevenBytes(good.substr(0, 7));
    TempFile tooLarge("");
    // The file is 0x80000000 bytes, 2^31. The "2 GiB" case expects NORRITH_TOO_LARGE and a message
    // naming this path.
    std::filesystem::resize_file(tooLarge.Path(), 0x80000000ULL);  // sparse: no disk space
    const std::string missing = goodFile.Path() + ".missing";
    // The temp file's own folder, opened as if it were a file. It is expected to fail with EISDIR.
    const std::string folder = std::filesystem::path(goodFile.Path()).parent_path().string();
    const std::string fifo = goodFile.Path() + ".fifo";
#if !defined(_WIN32)
    // A FIFO with no writer; opening it is expected to fail with EINVAL. The test stops here if it
    // cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // The FIFO is removed when the test leaves this scope, including through a failed ASSERT. The
    // reference it holds stays valid because `fifo` is declared earlier.
    struct TRemove {
        const std::string& Path;
        ~TRemove() { std::filesystem::remove(Path); }
    } removeFifo{fifo};
#endif

    // An empty message is expected on success. nullopt means any non-empty message that, outside
    // GoodFile, contains the path.
    std::vector<OpenCase> cases = {
        {"GBK", Source::GoodFile, NORRITH_GBK, NORRITH_OK, ""},
        {"UTF-8", Source::GoodFile, NORRITH_UTF8, NORRITH_OK, ""},
        {"an unknown flag", Source::GoodFile, 2, NORRITH_BAD_ARGUMENT, std::nullopt},
        {"UTF-8 and an unknown flag", Source::GoodFile, NORRITH_UTF8 | 0x80000000u, NORRITH_BAD_ARGUMENT, std::nullopt},
        {"header only", Source::HeaderOnly, NORRITH_GBK, NORRITH_INVALID, std::nullopt},
        {"header only, UTF-8", Source::HeaderOnly, NORRITH_UTF8, NORRITH_INVALID, std::nullopt},
        {"shorter than a header", Source::SevenBytes, NORRITH_GBK, NORRITH_INVALID, std::nullopt},
        {"missing file", Source::Missing, NORRITH_GBK, NORRITH_CANNOT_OPEN, "Cannot open file " + missing, ENOENT},
        {"missing file, UTF-8", Source::Missing, NORRITH_UTF8, NORRITH_CANNOT_OPEN, "Cannot open file " + missing,
         ENOENT},
        {"a folder", Source::Folder, NORRITH_GBK, NORRITH_CANNOT_OPEN, "Cannot open file " + folder, EISDIR},
        {"null path", Source::NullPath, NORRITH_GBK, NORRITH_BAD_ARGUMENT, "norrith_open: no path given"},
        {"2 GiB", Source::TooLarge, NORRITH_GBK, NORRITH_TOO_LARGE, "File too large: " + tooLarge.Path()},
    };
#if !defined(_WIN32)
    cases.push_back({"a FIFO", Source::Fifo, NORRITH_GBK, NORRITH_CANNOT_OPEN, "Cannot open file " + fifo, EINVAL});
#endif
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* path = nullptr;
        switch (c.source) {
        case Source::GoodFile: path = goodFile.Path().c_str(); break;
        case Source::HeaderOnly: path = headerOnly.Path().c_str(); break;
        case Source::SevenBytes: path = sevenBytes.Path().c_str(); break;
        case Source::Missing: path = missing.c_str(); break;
        case Source::Folder: path = folder.c_str(); break;
        case Source::Fifo: path = fifo.c_str(); break;
        case Source::NullPath: break;
        case Source::TooLarge: path = tooLarge.Path().c_str(); break;
        }
        // The handle pointer starts non-null, pointing at itself, so the check below proves that a
        // failed open writes null.
        norrith_db* db = reinterpret_cast<norrith_db*>(&db);  // any value: it must be overwritten
        char message[512];
        // The buffer is filled with '#', so finding a 0x00 below proves the library terminated the
        // message itself.
        std::memset(message, '#', sizeof message);
        // errno is cleared so that a value left over from earlier cannot pass the errno check.
        errno = 0;
        const int code = norrith_open(path, c.flags, &db, message, sizeof message);
        const int error = errno;
        // Only a handle from a successful open is taken for closing.
        Handle owned(code == NORRITH_OK ? db : nullptr);
        EXPECT_EQ(code, c.code);
#if !defined(_WIN32)
        // The library sets errno on POSIX systems only.
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
#else
        (void)error;
#endif
        EXPECT_EQ(db == nullptr, code != NORRITH_OK);
        ASSERT_NE(std::memchr(message, '\0', sizeof message), nullptr);
        if (c.message) {
            EXPECT_EQ(std::string(message), *c.message);
        } else {
            EXPECT_NE(std::string(message), "");
            // The GoodFile cases reaching here are the unknown-flag ones, which only need a
            // non-empty message. With a null path there is nothing to find.
            if (c.source != Source::GoodFile) {
                EXPECT_NE(std::string(message).find(path), std::string::npos) << "the message names no file: " << message;
            }
        }
        if (owned) {
            // PlacesRecords(5) built the file, so a good handle holds 5 records.
            EXPECT_EQ(norrith_count(owned.get()), 5u);
        }
    }
}

// The message is cut to the size given, and the last byte allowed is always the 0x00.
TEST(HandleOpen, MessagesCutToTheBuffer) {
    const std::string missing = "/nonexistent/folder/db.dat";
    struct {
        size_t size;
        std::optional<std::string> message;  // nullopt: not one byte written
    } const cases[] = {
        {200, "Cannot open file " + missing}, {8, "Cannot "}, {1, ""}, {0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        norrith_db* db = nullptr;
        EXPECT_EQ(norrith_open(missing.c_str(), NORRITH_GBK, &db, buffer, c.size), NORRITH_CANNOT_OPEN);
        if (c.message) {
            EXPECT_EQ(std::string(buffer), *c.message);
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
        // The byte at index `size` stays '#', proving nothing was written past the allowance. For
        // size 200 that is buffer[200].
        EXPECT_EQ(buffer[c.size], '#');
    }
    // No buffer at all.
    norrith_db* db = nullptr;
    // A null buffer with a non-zero size must still give the status and a null handle.
    EXPECT_EQ(norrith_open(missing.c_str(), NORRITH_UTF8, &db, nullptr, 100), NORRITH_CANNOT_OPEN);
    EXPECT_EQ(db, nullptr);
}

TEST(HandleOpen, FromMemory) {
    const std::string good = qqwry::BuildDatabase(PlacesRecords(5));
    struct {
        const char* name;
        const void* bytes;
        size_t size;
        unsigned flags;
        int code;
    } const cases[] = {
        {"GBK", good.data(), good.size(), NORRITH_GBK, NORRITH_OK},
        {"UTF-8", good.data(), good.size(), NORRITH_UTF8, NORRITH_OK},
        {"an unknown flag", good.data(), good.size(), 4, NORRITH_BAD_ARGUMENT},
        {"no bytes for a size", nullptr, 10, NORRITH_GBK, NORRITH_BAD_ARGUMENT},
        {"cut to its header", good.data(), 8, NORRITH_GBK, NORRITH_INVALID},
        {"shorter than a header", good.data(), 7, NORRITH_UTF8, NORRITH_INVALID},
        {"nothing", nullptr, 0, NORRITH_GBK, NORRITH_INVALID},
        {"the index cut", good.data(), good.size() - 1, NORRITH_GBK, NORRITH_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handle pointer starts non-null, as in CodesAndMessages, so a failure must write null
        // over it.
        norrith_db* db = reinterpret_cast<norrith_db*>(&db);
        char message[256];
        const int code = norrith_open_memory(c.bytes, c.size, c.flags, &db, message, sizeof message);
        Handle owned(code == NORRITH_OK ? db : nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(db == nullptr, code != NORRITH_OK);
        if (code == NORRITH_OK) {
            EXPECT_STREQ(message, "");
            EXPECT_EQ(norrith_count(db), 5u);
        } else if (code != NORRITH_BAD_ARGUMENT) {
            // Failures other than a bad argument name the source, and for memory the name is
            // "(memory)".
            EXPECT_NE(std::string(message).find("(memory)"), std::string::npos) << message;
        } else {
            EXPECT_STRNE(message, "");
        }
    }
}

// The bytes are copied: the caller's buffer may change or go at once.
TEST(HandleOpen, FromMemoryAnswersAsFromTheFile) {
    const auto records = PlacesRecords(200);
    const std::string bytes = qqwry::BuildDatabase(records);
    TempFile file(bytes);
    for (unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
        SCOPED_TRACE(flags);
        Handle fromFile = OpenPath(file.Path(), flags);
        auto buffer = std::make_unique<std::string>(bytes);
        Handle fromMemory = OpenBytes(*buffer, flags);
        // The caller's copy is overwritten with 0x02 and then freed, so any answer still read from
        // it would differ from the file handle's.
        std::fill(buffer->begin(), buffer->end(), '\x02');
        buffer.reset();
        ASSERT_TRUE(fromFile && fromMemory);

        ASSERT_EQ(norrith_count(fromMemory.get()), norrith_count(fromFile.get()));
        // The range runs from 0 to count + 1, so both out-of-range indexes must also agree, giving
        // index 0.
        for (uint32_t i = 0; i <= norrith_count(fromFile.get()) + 1; ++i)
            EXPECT_EQ(Get(fromMemory.get(), i), Get(fromFile.get(), i)) << "record " << i;
        for (uint32_t a : EdgeAddresses(records))
            EXPECT_EQ(Lookup(fromMemory.get(), a), Lookup(fromFile.get(), a)) << std::hex << a;
        for (const char* text : {"E", "example.net", "Region"})
            for (unsigned mode : kTextModes)
                EXPECT_EQ(Search(fromMemory.get(), 0, text, mode), Search(fromFile.get(), 0, text, mode)) << text << mode;
    }
}

// ---------------------------------------------------------------------------
// Arguments that name nothing

TEST(HandleArguments, NullHandleAnswersNothing) {
    // The record is filled with 0x5A, so the memcmp below shows that none of these calls wrote to
    // `out`.
    norrith_record sentinel;
    std::memset(&sentinel, 0x5A, sizeof sentinel);
    norrith_record out = sentinel;
    EXPECT_EQ(norrith_count(nullptr), 0u);
    EXPECT_FALSE(norrith_get(nullptr, 1, &out));
    EXPECT_FALSE(norrith_lookup(nullptr, 0x01020304, &out));
    EXPECT_EQ(norrith_search(nullptr, 0, "a", NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG, &out), 0u);
    EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0) << "a null handle wrote a record";
    const uint32_t addresses[2] = {0, UINT32_MAX};
    norrith_record many[2];
    EXPECT_EQ(norrith_lookup_many(nullptr, addresses, 2, many), 0u);
    // Closing a null handle must simply return.
    norrith_close(nullptr);
}

// A caller's mistake is told apart from a file that is no database.
TEST(HandleArguments, NoPlaceForTheHandleIsTheCallersMistake) {
    const std::string good = qqwry::BuildDatabase(PlacesRecords(5));
    TempFile file(good);
    char message[256];
    // A null place for the handle gives a message naming the file, as the exact text below shows.
    EXPECT_EQ(norrith_open(file.Path().c_str(), NORRITH_GBK, nullptr, message, sizeof message), NORRITH_BAD_ARGUMENT);
    EXPECT_EQ(std::string(message), file.Path() + ": no place given for the handle");
    EXPECT_EQ(norrith_open_memory(good.data(), good.size(), NORRITH_UTF8, nullptr, message, sizeof message),
              NORRITH_BAD_ARGUMENT);
    EXPECT_EQ(std::string(message), "(memory): no place given for the handle");
}

TEST(HandleArguments, NumbersThatNameNoRecord) {
    for (unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
        Handle db = OpenBytes(WorkedFile(), flags);
        ASSERT_TRUE(db);
        ASSERT_EQ(norrith_count(db.get()), 2u);
        norrith_record sentinel;
        std::memset(&sentinel, 0x5A, sizeof sentinel);
        // WorkedFile has 2 records, so 3 is one past the last. 0x7FFFFFFF, 0x80000000 and
        // UINT32_MAX test the signed edge and the top of the range. None may touch `out`.
        for (uint32_t index : {0u, 3u, 0x7FFFFFFFu, 0x80000000u, UINT32_MAX}) {
            norrith_record out = sentinel;
            EXPECT_FALSE(norrith_get(db.get(), index, &out)) << index;
            EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0) << index;
        }
        // Starts past the last record, and texts that search nothing.
        norrith_record out = sentinel;
        // 3 is one past the last record. The larger starts must not wrap around to the beginning.
        for (uint32_t start : {3u, 0x80000000u, UINT32_MAX})
            EXPECT_EQ(norrith_search(db.get(), start, "X", NORRITH_SEARCH_REGION, &out), 0u) << start;
        EXPECT_EQ(norrith_search(db.get(), 0, "", NORRITH_SEARCH_REGION, &out), 0u);
        EXPECT_EQ(norrith_search(db.get(), 0, nullptr, NORRITH_SEARCH_REGION, &out), 0u);
        EXPECT_EQ(norrith_search(db.get(), 0, "X", 0, &out), 0u);
        // Mode 0 has no field to search, and bit 16 is an unknown flag, so each search returns 0.
        EXPECT_EQ(norrith_search(db.get(), 0, "X", NORRITH_SEARCH_REGION | 16, &out), 0u);
        EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
        // Start 0 and start 1 both search from the first record.
        EXPECT_EQ(norrith_search(db.get(), 0, "X", NORRITH_SEARCH_REGION, &out), 1u);
        EXPECT_EQ(norrith_search(db.get(), 1, "X", NORRITH_SEARCH_REGION, &out), 1u);
        // "X" matches both records, so the start alone decides which index comes back.
        EXPECT_EQ(norrith_search(db.get(), 2, "X", NORRITH_SEARCH_REGION, &out), 2u);
    }
}

// ---------------------------------------------------------------------------
// Texts for the caller

TEST(HandleTexts, EachStatusHasATextOfItsOwn) {
    // These are seven statuses. Each must have a non-empty text that is not the fallback text.
    const int statuses[] = {NORRITH_OK,        NORRITH_INVALID,   NORRITH_CANNOT_OPEN,  NORRITH_READ_ERROR,
                            NORRITH_TOO_LARGE, NORRITH_NO_MEMORY, NORRITH_BAD_ARGUMENT};
    std::set<std::string> texts;
    for (const int status : statuses) {
        const char* text = norrith_strerror(status);
        ASSERT_NE(text, nullptr) << status;
        EXPECT_STRNE(text, "") << status;
        EXPECT_STRNE(text, "Unknown status") << status;
        texts.insert(text);
    }
    // The set holds seven texts only if no two statuses share one.
    EXPECT_EQ(texts.size(), std::size(statuses)) << "two statuses share a text";
    // Values just outside the known range and at the limits of int all give the fallback text.
    for (const int other : {-1, NORRITH_BAD_ARGUMENT + 1, INT_MIN, INT_MAX})
        EXPECT_STREQ(norrith_strerror(other), "Unknown status") << other;
}

// The version the handle reports must equal the project's own macro.
TEST(HandleTexts, TheVersionIsTheProjects) { EXPECT_STREQ(norrith_version(), BREVAND_VERSION); }

// ---------------------------------------------------------------------------
// The same answers as the six exports

TEST(HandleAnswers, EqualTheSixExportsOnTheSameFile) {
    // Each file is loaded into the six exports and opened as a GBK handle. Every record, edge
    // address and search is then compared, call for call.
    for (const NamedFile& file : FilesOfEveryShape()) {
        SCOPED_TRACE(file.name);
        TempFile disk(file.bytes);
        ASSERT_TRUE(LoadQQWry(disk.Path().c_str()));
        Handle db = OpenPath(disk.Path(), NORRITH_GBK);
        ASSERT_TRUE(db);
        const uint32_t count = norrith_count(db.get());
        ASSERT_EQ(count, static_cast<uint32_t>(GetIPCount()));

        // Indexes 0 and count + 1 must give no record on both sides.
        for (uint32_t i = 0; i <= count + 1; ++i)
            ASSERT_EQ(Get(db.get(), i), Copied(GetIPInfoRec(static_cast<int32_t>(i), 0))) << "record " << i;

        for (uint32_t a : Addresses(file, db.get()))
            ASSERT_EQ(Lookup(db.get(), a), Copied(SearchIP(Reversed(a)))) << "address " << std::hex << a;

        // The set drops repeated texts, so each text is searched once per mode.
        std::set<std::string> texts;
        for (const std::string& text : SearchTexts(file.records)) texts.insert(text);
        for (uint32_t i = 1; i <= count; ++i) texts.insert(Get(db.get(), i).Region);
        // The mode list also covers 0 and 4, and modes with bit 16 set. For every mode, the handle
        // and SearchRecord must agree, including when both find nothing.
        for (const std::string& text : texts)
            for (unsigned mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 13u, 14u, 15u, 16u, 17u}) {
                // Every match in turn, as a caller stepping through them does.
                for (uint32_t start = 0; start <= count + 1;) {
                    const Answer expected = Copied(SearchRecord(static_cast<int32_t>(start), text.c_str(),
                                                                static_cast<uint8_t>(mode)));
                    ASSERT_EQ(Search(db.get(), start, text, mode), expected)
                        << "text \"" << text << "\" mode " << mode << " from " << start;
                    // A miss ends the walk. Otherwise the next search starts just past the match:
                    // a match at 4 makes the next start 5.
                    if (expected.Index == 0) break;
                    start = expected.Index + 1;
                }
            }
    }
}

TEST(HandleAnswers, LookupManyAnswersAsLookupOneByOne) {
    std::mt19937 random(21);
    for (const NamedFile& file : FilesOfEveryShape())
        for (unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
            SCOPED_TRACE(file.name + " flags "s + std::to_string(flags));
            Handle db = OpenBytes(file.bytes, flags);
            ASSERT_TRUE(db);
            std::vector<uint32_t> addresses = Addresses(file, db.get());
            // Two hundred random addresses are added to the edges and then shuffled, so the batch
            // does not arrive in address order.
            for (int i = 0; i < 200; ++i) addresses.push_back(static_cast<uint32_t>(random()));
            std::shuffle(addresses.begin(), addresses.end(), random);

            // One spare slot filled with 0x5A catches any write past the last address.
            std::vector<norrith_record> out(addresses.size() + 1);
            std::memset(out.data(), 0x5A, out.size() * sizeof out[0]);
            const norrith_record last = out.back();
            const size_t found = norrith_lookup_many(db.get(), addresses.data(), addresses.size(), out.data());

            size_t held = 0;
            for (size_t i = 0; i < addresses.size(); ++i) {
                const Answer one = Lookup(db.get(), addresses[i]);
                // Hits are counted from single lookups, so they can be checked against the count
                // the batch returns.
                held += one.Index != 0;
                // A miss is index 0 with no range and empty texts.
                EXPECT_EQ(Copied(out[i]), one) << "address " << std::hex << addresses[i];
            }
            EXPECT_EQ(found, held);
            EXPECT_EQ(std::memcmp(&out.back(), &last, sizeof last), 0) << "written past the last address";
            // An empty batch with null arrays returns 0.
            EXPECT_EQ(norrith_lookup_many(db.get(), nullptr, 0, nullptr), 0u);
        }
}

// Texts handed out stay as they were until the handle closes, whatever else
// runs meanwhile: more calls, other handles opened and closed, loads of the
// six exports.
TEST(HandleAnswers, TextsStayUntilCloseWhateverElseHappens) {
    const auto records = PlacesRecords(120);
    const std::string bytes = qqwry::BuildDatabase(records);
    for (unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
        SCOPED_TRACE(flags);
        Handle db = OpenBytes(bytes, flags);
        ASSERT_TRUE(db);
        std::vector<std::pair<const char*, std::string>> handedOut;
        auto keep = [&handedOut](const norrith_record& r) {
            // Both the pointer handed out and a copy of its text are kept. The final check reads
            // through the pointer.
            handedOut.emplace_back(r.region, r.region);
            handedOut.emplace_back(r.org, r.org);
        };
        for (uint32_t i = 1; i <= norrith_count(db.get()); ++i) {
            norrith_record r;
            ASSERT_TRUE(norrith_get(db.get(), i, &r));
            keep(r);
        }
        const std::vector<uint32_t> addresses = EdgeAddresses(records);
        std::vector<norrith_record> many(addresses.size());
        norrith_lookup_many(db.get(), addresses.data(), addresses.size(), many.data());
        for (const norrith_record& r : many) keep(r);
        norrith_record found;
        ASSERT_NE(norrith_search(db.get(), 0, "net", NORRITH_SEARCH_ORG | NORRITH_SEARCH_IGNORE_CASE, &found), 0u);
        keep(found);

        for (int round = 0; round < 3; ++round) {
            // Each round opens a second handle with flags NORRITH_UTF8 - flags, which closes at
            // the end of the round, and reloads the six exports.
            Handle other = OpenBytes(qqwry::BuildDatabase(OverlappingRecords()), NORRITH_UTF8 - flags);
            ASSERT_TRUE(Load(WorkedFile()));
            for (uint32_t i = 1; i <= norrith_count(db.get()); i += 7) Get(db.get(), i);
            for (uint32_t a : addresses) Lookup(db.get(), a);
            Search(db.get(), 0, "zz-nowhere", NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG);
        }
        // Every pointer still reads the text it gave when handed out.
        for (const auto& [text, copy] : handedOut) ASSERT_EQ(std::string(text), copy);
    }
}

// Two handles at once, and the database of the six exports beside them:
// each answers for its own file only.
TEST(HandleAnswers, EachHandleAnswersForItsOwnFile) {
    const auto places = PlacesRecords(50), overlapping = OverlappingRecords();
    Handle a = OpenBytes(qqwry::BuildDatabase(places), NORRITH_GBK);
    Handle b = OpenBytes(qqwry::BuildDatabase(overlapping), NORRITH_GBK);
    ASSERT_TRUE(a && b);
    // The six exports hold WorkedFile while both handles are open.
    ASSERT_TRUE(Load(WorkedFile()));
    auto expectOwn = [](const norrith_db* db, const std::vector<qqwry::WriterRecord>& records) {
        ASSERT_EQ(norrith_count(db), records.size());
        for (uint32_t i = 1; i <= records.size(); ++i) {
            const qqwry::WriterRecord& r = records[i - 1];
            // Record i must match writer record i - 1 field by field, in file order.
            EXPECT_EQ(Get(db, i), (Answer{i, r.StartIP, r.EndIP, r.Region, r.Org}));
        }
    };
    expectOwn(a.get(), places);
    expectOwn(b.get(), overlapping);
    // Closing `a` must leave `b` and the exports' database as they were.
    a.reset();
    expectOwn(b.get(), overlapping);
    // The exports still hold WorkedFile's two records, and its first Org is "Y".
    EXPECT_EQ(GetIPCount(), 2);
    EXPECT_STREQ(GetIPInfoRec(1, 0)->Org, "Y");
}

// ---------------------------------------------------------------------------
// The six exports over their handle: the shared record moves as before

// A search that matches nothing has read every record with its texts, as a
// caller looping GetIPInfoRec would: a quick fetch then shows the last
// record's texts.
TEST(SixExportsOverTheirHandle, AMissedSearchLeavesTheLastRecordsTexts) {
    ASSERT_TRUE(Load(std::vector<qqwry::WriterRecord>{
        {Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "A", "a"}, {Ip(3, 0, 0, 0), Ip(3, 0, 0, 255), "C", "c"}}));
    // Each of the three modes is tried in turn, and mode 0 searches no field.
    for (uint8_t mode : {uint8_t{smRegion}, uint8_t{smOrg | smIgnoreCase}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // A normal fetch of record 1 first puts "a" in the shared record, so its later change is
        // the search's doing.
        ASSERT_STREQ(GetIPInfoRec(1, 0)->Org, "a");
        EXPECT_EQ(SearchRecord(1, "zz", mode), nullptr);
        // A quick fetch, with second argument 1, of record 1 must show record 2's texts, the last
        // ones the missed search read.
        const TIPInfoRec* r = GetIPInfoRec(1, 1);
        EXPECT_STREQ(r->Region, "C");
        EXPECT_STREQ(r->Org, "c");
    }
}
