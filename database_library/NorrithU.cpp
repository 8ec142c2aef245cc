// NorrithU: one QQWry database held as one memory block, and every read of it.
//
// The file is read whole into the image and never copied further: records and
// texts are read in place by byte offset. Every read of the image goes through
// ImageAt(), which refuses any range that is not wholly inside the file, so a
// damaged file can make a text empty but never make a read leave the block.
// Two loops read without it, for speed, from places checked before: the text
// scan's short way, ReadUsualTexts(), reads at most 4 bytes from places it
// checked to lie at or before the end of the file, the image's padding taking
// what lies beyond; and the lookup scan, ScanLookup(), reads the EndIPs that
// the loader found inside the file.

#include "norrith.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

// The field reader sits in the inner loop of every scan; what the loop
// seldom needs is kept out of it.
#if defined(__GNUC__)
#define NORRITH_HOT [[gnu::always_inline]] inline
#define NORRITH_COLD [[gnu::noinline, gnu::cold]]
#define NORRITH_LOOP [[gnu::noinline, gnu::hot]]
#else
#define NORRITH_HOT inline
#define NORRITH_COLD
#define NORRITH_LOOP
#endif

namespace {

constexpr int kMaxRedirects = 16;    // per location field; a 17th fails the field
constexpr uint32_t kEntrySize = 7;   // StartIP (4) + RecordOffset (3)
constexpr uint32_t kHeaderSize = 8;

const char EmptyText[] = "";

// Zero bytes of our own after the file's: a text running to the end of the
// file is still terminated, and a number of 4 bytes read at the end of the
// file reads zeros beyond it.
constexpr uint32_t kImagePadding = 8;

// Gives a block back by the means that got it: a mapping of `MappedBytes`
// bytes, or new[] when that is 0. A `Reusable` mapping may be kept for the
// next image instead (see AllocateBlock).
struct TImageRelease {
    size_t MappedBytes = 0;
    bool Reusable = false;
    void operator()(uint8_t* bytes) const;
};

// The bytes of one file, followed by kImagePadding zero bytes.
struct TDatabaseImage {
    std::unique_ptr<uint8_t[], TImageRelease> Bytes;
    int32_t Size = 0;
};

// A file that passed the checks, with what the loader derived from it.
struct TDatabase {
    TDatabaseImage Image;
    uint32_t FirstIndexOffset = 0;
    int32_t RecordCount = 0;
    // Every range well formed, ascending and disjoint: lookups may bisect.
    // Known once LookupPrepared.
    bool LookupPrepared = false;
    bool Ordered = false;
    // For ordered files: PrefixBounds[p] is the number of records starting
    // below address p << PrefixShift, so the record that can hold an address
    // of prefix p lies within [PrefixBounds[p], PrefixBounds[p + 1]]. About
    // one prefix per record, at most the top 16 bits of the address.
    std::vector<int32_t> PrefixBounds;
    int PrefixShift = 16;
    // For unordered files, when RunsBuilt: the record that answers each run
    // of addresses, in address order, runs no record holds left out. Where a
    // run begins follows from its record and the one before (RunStart), so
    // one number per run. Without it lookups scan.
    std::vector<int32_t> RunOwners;
    bool RunsBuilt = false;
    // A lookup was made: the next one prepares.
    bool LookedUp = false;

    // Where texts end, learnt as reads need it: entry b is the offset of the
    // first 0x00 at or after byte b << TextEndShift, 0 until sought. Blocks
    // hold at least as many bytes as the file has per record, so there is at
    // most one entry per record.
    std::vector<uint32_t> TextEndBlocks;
    int TextEndShift = 0;
};

// Module state: one database per process, one record handed out.
bool DatabaseLoaded = false;
TDatabase Database;
TIPInfoRec SharedRecord = {0, 0, 0, EmptyText, EmptyText};
int32_t RecordCache = -1;
uint32_t ReadPosition = 0;

// What SearchRecord learnt about the texts of the loaded database, four bits
// for every offset: whether the text there was compared, whether it matched,
// and whether the Org after an inline text there is known not to match. Kept
// from call to call while the pattern stays the same, so that walking every
// match compares each text once; a new pattern clears only the words the old
// one set. Sized to the image at the first search.
struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
struct TSearchMemory {
    std::unique_ptr<uint64_t[], TFreeDeleter> Words;  // calloc'd: untouched pages cost nothing
    size_t WordCount = 0;
    std::vector<uint32_t> Touched;  // words set since the last clearing
    std::string Pattern;            // what the words hold answers for
    uint8_t Options = 0;
    // Whether the pattern's bytes were sought in the whole file, and found.
    bool FileSought = false;
    bool MayBeInFile = true;
};
TSearchMemory SearchMemory;

// ---------------------------------------------------------------------------
// Reading the image

// The one bounds check: `width` bytes at `offset`, or null when any of them
// lies outside the file.
const uint8_t* ImageAt(const TDatabaseImage& image, uint64_t offset, uint32_t width) {
    if (offset + width > static_cast<uint64_t>(image.Size)) return nullptr;
    return image.Bytes.get() + offset;
}

uint32_t ReverseBytes(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24; }

// Little-endian numbers at a place ImageAt() has vouched for. Load24 reads
// a fourth byte, which is at worst the image's own trailing 0x00.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = ReverseBytes(v);
    return v;
}
uint32_t Load24(const uint8_t* p) { return Load32(p) & 0xFFFFFF; }

uint64_t EntryOffset(const TDatabase& db, int32_t index) {
    return db.FirstIndexOffset + static_cast<uint64_t>(index - 1) * kEntrySize;
}

// The index entry of record `index`: StartIP, then the 3-byte record offset.
// Never null for a record of a loaded database, whose index the loader checked.
const uint8_t* EntryAt(const TDatabase& db, int32_t index) { return ImageAt(db.Image, EntryOffset(db, index), kEntrySize); }

uint32_t StartIpOf(const TDatabase& db, int32_t index) { return Load32(EntryAt(db, index)); }
uint32_t RecordOffsetOf(const TDatabase& db, int32_t index) { return Load24(EntryAt(db, index) + 4); }

// EndIP of the record at `recordOffset`; the loader checked every record's.
uint32_t EndIpAt(const TDatabase& db, uint32_t recordOffset) { return Load32(ImageAt(db.Image, recordOffset, 4)); }

// The first 0x00 at or after the start of block `block`, learnt once for
// every block passed on the way to it.
NORRITH_COLD uint32_t FirstZeroFromBlock(TDatabase& db, uint32_t block) {
    if (const uint32_t known = db.TextEndBlocks[block]) return known;
    const uint8_t* base = db.Image.Bytes.get();
    const auto size = static_cast<uint32_t>(db.Image.Size);
    const uint32_t from = block << db.TextEndShift;
    // The image's trailing 0x00 stops the search at the latest.
    const auto end = static_cast<uint32_t>(static_cast<const uint8_t*>(std::memchr(base + from, 0, size - from + 1)) - base);
    for (uint32_t b = block; b <= end >> db.TextEndShift; ++b) db.TextEndBlocks[b] = end;
    return end;
}

NORRITH_COLD void PrepareTextEnds(TDatabase& db) {
    // Blocks of at least 4 KiB and at least the file's bytes per record, a power of two.
    const auto size = static_cast<uint32_t>(db.Image.Size);
    const uint32_t perRecord = size / static_cast<uint32_t>(std::max(db.RecordCount, 1)) + 1;
    db.TextEndShift = std::max(12, static_cast<int>(std::bit_width(perRecord)));
    db.TextEndBlocks.assign((size >> db.TextEndShift) + 1, 0);
}

// The offset of the 0x00 that ends the text at `offset`, or the image's size
// for a text cut off by the end of the file. Reads only bytes of the text
// itself, and of a long text at most those in the block it begins in: a
// fetch costs no more than the texts it returns, however many records point
// into one long text.
uint32_t TextEnd(TDatabase& db, uint32_t offset) {
    const auto size = static_cast<uint32_t>(db.Image.Size);
    if (offset >= size) return size;
    if (db.TextEndBlocks.empty()) PrepareTextEnds(db);
    const uint32_t block = offset >> db.TextEndShift;
    // No 0x00 lies between a block's start and its first one.
    if (const uint32_t known = db.TextEndBlocks[block]; known > offset) return known;
    const uint8_t* base = db.Image.Bytes.get();
    const auto blockEnd = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{block + 1} << db.TextEndShift));
    if (const void* zero = std::memchr(base + offset, 0, blockEnd - offset))
        return static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - base);
    return blockEnd == size ? size : FirstZeroFromBlock(db, block + 1);
}

// Reads one location field at `position` and moves `position` past it.
//
// A field is empty (0x00 or 0xFF), a redirect (0x01 moves the reading to its
// target; 0x02 reads the target and comes back 4 bytes past the 0x02), or an
// inline text ended by 0x00. A field that cannot be read whole (it begins at
// or past the end, its redirect offset is cut off, or it would need a 17th
// redirect) is the empty text and leaves the position where that field
// began. The outermost return redirect decides where the next field begins.
// Without `advance`, only the text is wanted: the end of an inline text is not
// sought, and when the next field would begin there, `position` is left at
// kEndNotSought.
constexpr uint32_t kEndNotSought = UINT32_MAX;
NORRITH_HOT const char* ReadLocationField(TDatabase& db, uint32_t& position, bool advance = true) {
    const TDatabaseImage& image = db.Image;
    // The usual field: a return redirect straight to an inline text.
    if (const uint8_t* head = ImageAt(image, position, 4); head && head[0] == 0x02) {
        if (const uint8_t* target = ImageAt(image, Load24(head + 1), 1); target && *target > 0x02 && *target != 0xFF) {
            position += 4;
            return reinterpret_cast<const char*>(target);
        }
    }
    uint64_t at = position;
    bool returns = false;
    uint64_t returnTo = 0;
    const char* text = EmptyText;
    for (int redirects = 0;; ++redirects) {
        const uint8_t* kind = ImageAt(image, at, 1);
        if (!kind || *kind == 0x00 || *kind == 0xFF) break;
        if (*kind == 0x01 || *kind == 0x02) {
            const uint8_t* offset = ImageAt(image, at + 1, 3);
            if (redirects == kMaxRedirects || !offset) break;
            const uint32_t target = Load24(offset);
            if (*kind == 0x02 && !returns) {
                returns = true;
                returnTo = at + 4;
            }
            at = target;
            continue;
        }
        // Inline text. The image's trailing 0x00 ends a text cut off by the end of the file.
        text = reinterpret_cast<const char*>(kind);
        if (returns) break;  // the end of the text decides nothing
        if (!advance) {
            at = kEndNotSought;
            break;
        }
        const uint32_t end = TextEnd(db, static_cast<uint32_t>(at));
        at = end < static_cast<uint32_t>(image.Size) ? end + 1 : end;
        break;
    }
    // Positions never exceed 2^24 + 4 past a redirect or the image size, so they fit.
    position = static_cast<uint32_t>(returns ? returnTo : at);
    return text;
}

const char* ReadText() { return ReadLocationField(Database, ReadPosition); }

// ---------------------------------------------------------------------------
// Loading

[[noreturn]] void Fail(ENorrithLoadError::Kind kind, const std::string& message) {
    throw ENorrithLoadError(kind, message);
}

// Opening a file drops the texts handed out so far: they may point into the
// image a successful load is about to replace.
void ForgetTexts() {
    RecordCache = -1;
    SharedRecord.Region = EmptyText;
    SharedRecord.Org = EmptyText;
}

[[noreturn]] void FailToOpen(const char* path) {
    Fail(ENorrithLoadError::Kind::CannotOpen, std::string("Cannot open file ") + path);
}

// The file being loaded, open for reading until the object goes.
class TFileReader {
public:
    explicit TFileReader(const char* path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size() const;                        // -1 when it cannot be had
    size_t Read(uint8_t* buffer, size_t count);  // 0 at the end or on an error

private:
#if defined(_WIN32)
    HANDLE FHandle;
#else
    int FHandle;
#endif
};

#if defined(_WIN32)
TFileReader::TFileReader(const char* path) {
    // Others may read the file while we do, nobody may write it.
    FHandle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) FailToOpen(path);
}

TFileReader::~TFileReader() { CloseHandle(FHandle); }

int64_t TFileReader::Size() const {
    LARGE_INTEGER size;
    return GetFileSizeEx(FHandle, &size) ? size.QuadPart : -1;
}

size_t TFileReader::Read(uint8_t* buffer, size_t count) {
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    return ReadFile(FHandle, buffer, chunk, &got, nullptr) ? got : 0;
}
#else
TFileReader::TFileReader(const char* path) {
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer; only
    // regular files are read.
    FHandle = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0) FailToOpen(path);
    struct stat info;
    if (fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(FHandle);
        FailToOpen(path);
    }
}

TFileReader::~TFileReader() { close(FHandle); }

int64_t TFileReader::Size() const {
    struct stat info;
    return fstat(FHandle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

size_t TFileReader::Read(uint8_t* buffer, size_t count) {
    for (;;) {
        const ssize_t got = read(FHandle, buffer, count);
        if (got < 0 && errno == EINTR) continue;
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
}
#endif

#if defined(__linux__)
// The mapping of the image that the last load replaced, kept for the next
// load to fill: pages touched before cost far less to fill again than fresh
// ones, so reloading costs about a plain read. Holding it costs what the
// allocator's own free list did before huge pages. Plain data, so that it
// outlives every image at exit.
struct TSpareMapping {
    uint8_t* Bytes = nullptr;
    size_t Length = 0;
};
TSpareMapping SpareMapping;

void Unmap(uint8_t* bytes, size_t length) {
    if (bytes) munmap(bytes, length);
}
#endif

void TImageRelease::operator()(uint8_t* bytes) const {
#if defined(__linux__)
    if (MappedBytes != 0) {
        if (!Reusable) {
            Unmap(bytes, MappedBytes);
        } else if (MappedBytes >= SpareMapping.Length) {
            Unmap(SpareMapping.Bytes, SpareMapping.Length);
            SpareMapping = {bytes, MappedBytes};
        } else {
            Unmap(bytes, MappedBytes);
        }
        return;
    }
#endif
    delete[] bytes;
}

// A block of `bytes` bytes, or null when the memory cannot be had. A
// `reusable` block (an image's) may be the spare mapping, and may become it.
//
// A process that loads a database once pays mostly for the first touch of
// each fresh page as the file is read in, about as much as for the reading
// itself at 4 KiB a page. On Linux a larger block is made of whole huge pages
// instead, 2 MiB each, touched once each. The rounding up to whole huge pages
// is what lets the block's last part live in one as well.
std::unique_ptr<uint8_t[], TImageRelease> AllocateBlock(size_t bytes, bool reusable) {
#if defined(__linux__)
    constexpr size_t kHugePage = size_t{2} << 20;
    constexpr size_t kHugeFrom = size_t{1} << 20;
    if (bytes >= kHugeFrom && bytes <= SIZE_MAX - 2 * kHugePage) {
        const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (reusable && SpareMapping.Bytes) {
            const TSpareMapping spare = std::exchange(SpareMapping, {});
            if (spare.Length >= length)
                return std::unique_ptr<uint8_t[], TImageRelease>(spare.Bytes, TImageRelease{spare.Length, true});
            Unmap(spare.Bytes, spare.Length);  // too small for this file, and the next holds this one
        }
        // Mapped one huge page longer, so that an aligned block lies within.
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            auto* first = static_cast<uint8_t*>(mapped);
            const size_t skip = (kHugePage - reinterpret_cast<uintptr_t>(first) % kHugePage) % kHugePage;
            if (skip != 0) munmap(first, skip);
            munmap(first + skip + length, kHugePage - skip);
            // Only advice: without huge pages the block is as good, only slower to fill.
            madvise(first + skip, length, MADV_HUGEPAGE);
            return std::unique_ptr<uint8_t[], TImageRelease>(first + skip, TImageRelease{length, reusable});
        }
    }
#else
    (void)reusable;
#endif
    return std::unique_ptr<uint8_t[], TImageRelease>(new (std::nothrow) uint8_t[bytes]);
}

// The header rules, which need only the header and the file's size. False for
// a file that breaks one; else the two offsets.
bool HeaderPasses(const uint8_t* header, int64_t fileSize, int32_t& firstIndex, int32_t& lastIndex) {
    if (fileSize < static_cast<int64_t>(kHeaderSize)) return false;
    // The header values count as signed: a top bit set fails these tests.
    firstIndex = static_cast<int32_t>(Load32(header));
    lastIndex = static_cast<int32_t>(Load32(header + 4));
    return firstIndex > static_cast<int32_t>(kHeaderSize) && lastIndex > firstIndex && lastIndex <= fileSize;
}

// Reads `count` bytes, fewer only at the end of the file; raises when the
// file cannot be read.
size_t ReadFully(TFileReader& file, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t got = file.Read(buffer + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Reads the whole file at `path` into `image`. False, with the file read no
// further, for a file whose header breaks a rule: however large, it is
// refused at once. Raises for a file that cannot be opened, is too large,
// does not fit in memory or cannot be read whole; the current database is
// untouched either way.
bool ReadFileImage(const char* path, TDatabaseImage& image) {
    TFileReader file(path);
    ForgetTexts();
    const int64_t size = file.Size();
    if (size < 0) Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    if (size > INT32_MAX) Fail(ENorrithLoadError::Kind::TooLarge, std::string("File too large: ") + path);
    uint8_t header[kHeaderSize] = {};
    const size_t headerBytes = std::min<size_t>(kHeaderSize, static_cast<size_t>(size));
    if (ReadFully(file, header, headerBytes) != headerBytes) Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    int32_t firstIndex, lastIndex;
    if (!HeaderPasses(header, size, firstIndex, lastIndex)) return false;

    image.Size = static_cast<int32_t>(size);
    image.Bytes = AllocateBlock(static_cast<size_t>(image.Size) + kImagePadding, true);
    if (!image.Bytes) Fail(ENorrithLoadError::Kind::OutOfMemory, "Out of memory while expanding memory stream");
    std::copy_n(header, headerBytes, image.Bytes.get());
    const size_t rest = static_cast<size_t>(image.Size) - headerBytes;
    if (ReadFully(file, image.Bytes.get() + headerBytes, rest) != rest)
        Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    std::fill_n(image.Bytes.get() + image.Size, kImagePadding, uint8_t{0});
    return true;
}

// The greatest byte `at` (below 7) of the `count` index entries from `entry`
// on. Sixteen entries are seven blocks of 16 bytes, in each of which the
// wanted bytes lie in the same lanes, so the blocks are masked and their
// greatest bytes kept lane by lane.
uint32_t MaxEntryByte(const uint8_t* entry, int32_t count, int at) {
    uint32_t most = 0;
    int32_t i = 0;
#if defined(__GNUC__)
    using TBlock = uint8_t __attribute__((vector_size(16)));
    TBlock masks[kEntrySize], greatest = {};
    for (uint32_t b = 0; b < kEntrySize; ++b)
        for (uint32_t k = 0; k < 16; ++k) masks[b][k] = (b * 16 + k) % kEntrySize == static_cast<uint32_t>(at) ? 0xFF : 0;
    for (; i + 16 <= count; i += 16, entry += 16 * kEntrySize) {
        for (uint32_t b = 0; b < kEntrySize; ++b) {
            TBlock block;
            std::memcpy(&block, entry + 16 * b, 16);
            block &= masks[b];
            greatest = greatest > block ? greatest : block;
        }
    }
    for (int k = 0; k < 16; ++k) most = std::max<uint32_t>(most, greatest[k]);
#endif
    for (; i < count; ++i, entry += kEntrySize) most = std::max<uint32_t>(most, entry[at]);
    return most;
}

// Applies the header rules and checks that every index entry and every EndIP
// lies in the file. False for a file that breaks a rule.
bool ValidateDatabase(TDatabase& db) {
    const TDatabaseImage& image = db.Image;
    const uint8_t* header = ImageAt(image, 0, kHeaderSize);
    int32_t firstIndex, lastIndex;
    if (!header || !HeaderPasses(header, image.Size, firstIndex, lastIndex)) return false;
    db.FirstIndexOffset = static_cast<uint32_t>(firstIndex);
    db.RecordCount = (lastIndex - firstIndex) / static_cast<int32_t>(kEntrySize) + 1;

    // Entries follow each other, so they all lie in the file when the last does.
    const uint8_t* entry = ImageAt(image, db.FirstIndexOffset, static_cast<uint32_t>(db.RecordCount) * kEntrySize);
    if (!entry) return false;
    // Rule 5 for every EndIP: the furthest record must end inside the file,
    // at or before `limit`. The top bytes of the record offsets decide most
    // files; only where the highest equals the limit's are whole offsets read.
    const auto limit = static_cast<uint32_t>(image.Size) - 4;
    const uint32_t highest = MaxEntryByte(entry, db.RecordCount, 6);
    if (highest != limit >> 16) return highest < limit >> 16;
    for (int32_t i = 0; i < db.RecordCount; ++i, entry += kEntrySize)
        if (Load24(entry + 4) > limit) return false;
    return true;
}

uint32_t EndIpOf(const TDatabase& db, int32_t index) { return EndIpAt(db, RecordOffsetOf(db, index)); }

// A record's range, for building the runs.
struct TRange {
    uint32_t Start;
    uint32_t End;
    int32_t Record;
};

// Sorts the `count` ranges at `ranges` by Start, keeping the order of equal
// ones: four passes of a radix sort, each by one byte, through `spare`, room
// for as many. Gives where the sorted ranges are, `ranges` or `spare`.
TRange* SortByStart(TRange* ranges, TRange* spare, size_t count) {
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[257] = {};
        for (size_t i = 0; i < count; ++i) ++counts[(ranges[i].Start >> shift & 0xFF) + 1];
        if (counts[(ranges[0].Start >> shift & 0xFF) + 1] == count) continue;  // one value: nothing moves
        for (int digit = 0; digit < 256; ++digit) counts[digit + 1] += counts[digit];
        for (size_t i = 0; i < count; ++i) spare[counts[ranges[i].Start >> shift & 0xFF]++] = ranges[i];
        std::swap(ranges, spare);
    }
    return ranges;
}

// For an unordered file: the runs of addresses that one record answers, the
// first in index order that holds them, in address order. A sweep up the
// addresses with the records holding the current one, first in index order
// on top. False when there would be more runs than records, which only
// ranges nested in later ones can cause.
bool BuildRunOwners(TDatabase& db) {
    const int32_t count = db.RecordCount;
    // Every record that holds an address, read in index order, then put in
    // address order. Scratch as fresh as the image, and as costly to touch.
    const auto scratch = AllocateBlock(2 * sizeof(TRange) * static_cast<size_t>(count), false);
    if (!scratch) return false;
    auto* const all = reinterpret_cast<TRange*>(scratch.get());
    size_t holders = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const TRange r = {StartIpOf(db, i), EndIpOf(db, i), i};
        if (r.Start <= r.End) all[holders++] = r;
    }
    const TRange* const ranges = holders ? SortByStart(all, all + count, holders) : all;
    // record << 32 | EndIP: the smallest is the first record in index order.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> holding;
    std::vector<int32_t> owners;
    owners.reserve(static_cast<size_t>(count));
    constexpr uint64_t kBeyond = uint64_t{1} << 32;  // past the last address
    uint64_t at = 0;
    size_t next = 0;
    for (;;) {
        while (!holding.empty() && (holding.top() & 0xFFFFFFFFu) < at) holding.pop();
        if (!holding.empty()) {
            const auto owner = static_cast<int32_t>(holding.top() >> 32);
            if (owners.empty() || owners.back() != owner) {
                if (owners.size() == static_cast<size_t>(count)) return false;
                owners.push_back(owner);
            }
        }
        const uint64_t nextStart = next < holders ? ranges[next].Start : kBeyond;
        const uint64_t nextEnd = holding.empty() ? kBeyond : (holding.top() & 0xFFFFFFFFu) + 1;
        if (nextStart == kBeyond && nextEnd == kBeyond) break;
        if (nextEnd < nextStart) {
            at = nextEnd;  // the owner ends: whichever holds the next address takes over
            continue;
        }
        at = nextStart;
        for (; next < holders && ranges[next].Start == at; ++next)
            holding.push(uint64_t{static_cast<uint32_t>(ranges[next].Record)} << 32 | ranges[next].End);
    }
    owners.shrink_to_fit();
    db.RunOwners = std::move(owners);
    return true;
}

// On the first lookup in a database: whether every range is well formed and
// lies above the one before it, and if so the prefix bounds; if not, the
// runs. Kept out of the load, which then reads only the index.
void PrepareLookup(TDatabase& db) {
    // At most one prefix per record.
    const int prefixBits = std::clamp(static_cast<int>(std::bit_width(static_cast<uint32_t>(db.RecordCount))) - 1, 1, 16);
    const uint32_t prefixes = 1u << prefixBits;
    db.PrefixShift = 32 - prefixBits;
    db.PrefixBounds.assign(prefixes + 1, 0);
    int32_t* const bounds = db.PrefixBounds.data();
    const int32_t count = db.RecordCount;
    // The loader checked that the whole index lies in the file.
    const uint8_t* entry = EntryAt(db, 1);
    const int shift = db.PrefixShift;
    uint32_t nextPrefix = 0;
    uint64_t above = 0;  // the first address above the ranges so far
    bool ordered = true;
    for (int32_t i = 0; i < count; ++i, entry += kEntrySize) {
        const uint32_t startIp = Load32(entry);
        const uint32_t endIp = EndIpAt(db, Load24(entry + 4));
        for (const uint32_t prefix = startIp >> shift; nextPrefix <= prefix; ++nextPrefix) bounds[nextPrefix] = i;
        ordered &= (startIp <= endIp) & (startIp >= above);
        above = uint64_t{endIp} + 1;
    }
    while (nextPrefix <= prefixes) bounds[nextPrefix++] = count;
    db.Ordered = ordered;
    if (!ordered) {
        db.PrefixBounds = {};
        db.RunsBuilt = BuildRunOwners(db);
    }
    db.LookupPrepared = true;
}

// ---------------------------------------------------------------------------
// Record access

// Fills the SharedRecord with record `index` without texts.
void FetchQuick(int32_t index) {
    SharedRecord.StartIP = StartIpOf(Database, index);
    SharedRecord.EndIP = EndIpAt(Database, RecordOffsetOf(Database, index));
    SharedRecord.Index = index;
    RecordCache = -1;
}

TIPInfoRec* Fetch(int32_t index, bool quick) {
    if (!DatabaseLoaded || index < 1 || index > Database.RecordCount) return nullptr;
    if (index == RecordCache) return &SharedRecord;
    FetchQuick(index);
    if (quick) return &SharedRecord;
    ReadPosition = RecordOffsetOf(Database, index) + 4;
    SharedRecord.Region = ReadText();
    SharedRecord.Org = ReadText();
    RecordCache = index;
    return &SharedRecord;
}

// ---------------------------------------------------------------------------
// Address lookup

bool Holds(uint32_t startIp, uint32_t endIp, uint32_t numeric) { return startIp <= numeric && numeric <= endIp; }

// Ranges are ascending and disjoint: the only candidate is the last record
// starting at or below the address.
int32_t BisectLookup(uint32_t numeric) {
    const uint32_t prefix = numeric >> Database.PrefixShift;
    int32_t low = std::max(Database.PrefixBounds[prefix], 1);
    int32_t high = Database.PrefixBounds[prefix + 1];
    if (high < low || StartIpOf(Database, low) > numeric) {
        FetchQuick(low);
        return -1;
    }
    while (low < high) {  // invariant: StartIP(low) <= numeric
        const int32_t middle = low + (high - low + 1) / 2;
        if (StartIpOf(Database, middle) <= numeric)
            low = middle;
        else
            high = middle - 1;
    }
    FetchQuick(low);
    return Holds(SharedRecord.StartIP, SharedRecord.EndIP, numeric) ? low : -1;
}

// Where run `run` begins, or a place in the gap before it where none holds
// an address. An owner that comes before the previous one in index order
// took over where its range begins; one that comes after took over where the
// previous one's ends.
uint64_t RunStart(const TDatabase& db, size_t run) {
    const int32_t owner = db.RunOwners[run];
    if (run == 0 || owner < db.RunOwners[run - 1]) return StartIpOf(db, owner);
    return uint64_t{EndIpOf(db, db.RunOwners[run - 1])} + 1;
}

// The owner of the last run beginning at or below the address holds it, if
// any record does.
int32_t RunLookup(uint32_t numeric) {
    const std::vector<int32_t>& owners = Database.RunOwners;
    if (owners.empty() || RunStart(Database, 0) > numeric) {
        FetchQuick(Database.RecordCount);
        return -1;
    }
    size_t low = 0, high = owners.size();  // invariant: run `low` begins at or below the address, run `high` above
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (RunStart(Database, middle) <= numeric)
            low = middle;
        else
            high = middle;
    }
    FetchQuick(owners[low]);
    return Holds(SharedRecord.StartIP, SharedRecord.EndIP, numeric) ? owners[low] : -1;
}

int32_t ScanLookup(uint32_t numeric) {
    const int32_t count = Database.RecordCount;
    // The loader checked that the whole index lies in the file, and that every
    // record's EndIP does.
    const uint8_t* entry = EntryAt(Database, 1);
    const uint8_t* base = Database.Image.Bytes.get();
    for (int32_t i = 1; i <= count; ++i, entry += kEntrySize) {
        const uint32_t startIp = Load32(entry), endIp = Load32(base + Load24(entry + 4));
        if (startIp <= numeric && numeric <= endIp) {
            FetchQuick(i);
            return i;
        }
    }
    FetchQuick(count);
    return -1;
}

// ---------------------------------------------------------------------------
// Text search
//
// Texts are GBK: a lead byte 0x81..0xFE followed by a trail byte 0x40..0xFE
// (not 0x7F) is one character, every other byte is one character by itself.
// Matches begin and end on character boundaries, and case folding touches
// only a..z standing as characters of their own.

bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
uint8_t Fold(uint8_t b) { return b >= 0x61 && b <= 0x7A ? static_cast<uint8_t>(b - 0x20) : b; }

// The length of the character at `p` in a text ended by 0x00.
size_t CharLengthAt(const uint8_t* p) { return IsLead(p[0]) && IsTrail(p[1]) ? 2 : 1; }

// Matching works on characters, one number each: a one-byte character is its
// byte, folded where the search ignores case; a two-byte character is its
// lead byte << 8 | trail byte, above every one-byte character.
class TTextMatcher {
public:
    TTextMatcher(const char* pattern, bool exact, bool ignoreCase)
        : FPattern(reinterpret_cast<const uint8_t*>(pattern), reinterpret_cast<const uint8_t*>(pattern) + std::strlen(pattern)),
          FFoldable(FPattern.size(), false),
          FExact(exact),
          FIgnoreCase(ignoreCase) {
        for (size_t at = 0; at < FPattern.size();) {
            size_t length;
            FChars.push_back(CharAt(reinterpret_cast<const uint8_t*>(pattern) + at, length));
            if (length == 1 && ignoreCase) {
                FFoldable[at] = true;
                FPattern[at] = Fold(FPattern[at]);
                FFoldsLetters |= FPattern[at] >= 'A' && FPattern[at] <= 'Z';
            }
            at += length;
            FPrefixBytes.push_back(static_cast<uint32_t>(at));
        }
        // For each prefix of the pattern, the longest prefix that is also its
        // proper suffix: where a partial match goes on after a mismatch.
        FBorders.assign(FChars.size(), 0);
        for (size_t i = 1, k = 0; i < FChars.size(); ++i) {
            while (k > 0 && FChars[i] != FChars[k]) k = FBorders[k - 1];
            if (FChars[i] == FChars[k]) ++k;
            FBorders[i] = static_cast<uint32_t>(k);
        }
    }

    bool Exact() const { return FExact; }
    uint32_t CharCount() const { return static_cast<uint32_t>(FChars.size()); }
    // The bytes of the pattern's first `chars` characters.
    uint32_t PrefixBytes(uint32_t chars) const { return chars == 0 ? 0 : FPrefixBytes[chars - 1]; }

    // The character at `p` in a text ended by 0x00, and its length.
    NORRITH_HOT uint32_t CharAt(const uint8_t* p, size_t& length) const {
        if (IsLead(p[0]) && IsTrail(p[1])) {
            length = 2;
            return uint32_t{p[0]} << 8 | p[1];
        }
        length = 1;
        return FIgnoreCase ? Fold(p[0]) : p[0];
    }

    // How many pattern characters are matched after one more text character
    // `c`, when `matched` (fewer than all) were before it.
    uint32_t Next(uint32_t matched, uint32_t c) const {
        while (matched > 0 && FChars[matched] != c) matched = FBorders[matched - 1];
        return FChars[matched] == c ? matched + 1 : 0;
    }

    size_t Bytes() const { return FPattern.size(); }

    // False when the `length` bytes at `bytes` cannot hold a match: a byte
    // search that ignores where characters begin, a letter the search folds
    // matching in either case.
    bool MayBeIn(const uint8_t* bytes, size_t length) const {
        const size_t n = FPattern.size();
        if (length < n) return false;
        const size_t starts = length - (n - 1);  // places a match may begin
        size_t at = 0;
#if defined(__GNUC__)
        if (starts >= kBlocksFrom && BlocksMayHold(bytes, starts, at)) return true;
#endif
        if (FFoldsLetters) {
            for (; at < starts; ++at)
                if (MayBeginAt(bytes + at)) return true;
            return false;
        }
        // The pattern's own bytes: the C library finds the first byte faster.
        for (const uint8_t* p = bytes + at; p < bytes + starts; ++p) {
            p = static_cast<const uint8_t*>(std::memchr(p, FPattern[0], static_cast<size_t>(bytes + starts - p)));
            if (!p) return false;
            if (std::memcmp(p + 1, FPattern.data() + 1, n - 1) == 0) return true;
        }
        return false;
    }

    // Whether the text at `text`, ended by 0x00, contains the pattern.
    bool Contains(const uint8_t* text) const {
        uint32_t matched = 0;
        for (size_t at = 0, length; text[at] != 0; at += length)
            if ((matched = Next(matched, CharAt(text + at, length))) == FChars.size()) return true;
        return false;
    }

    // The text from `text` on is the pattern; reads no further than its end.
    bool Equals(const uint8_t* text) const { return MatchesAt(text) && text[FPattern.size()] == 0; }

private:
    static constexpr size_t kBlock = 16;
    // Shorter stretches, most texts among them, are not worth the blocks' setting up.
    static constexpr size_t kBlocksFrom = 256;

#if defined(__GNUC__)
    // For MayBeIn over long stretches, such as the whole file: compares the
    // pattern's first and last bytes at kBlock places at once, and only where
    // both agree the bytes between. True when a match may begin before
    // `starts`; else false, with `at` where the places left to try begin.
    bool BlocksMayHold(const uint8_t* bytes, size_t starts, size_t& at) const {
        using TBlock = uint8_t __attribute__((vector_size(kBlock)));
        const size_t last = FPattern.size() - 1;
        TBlock firstBits, firstByte, lastBits, lastByte;
        for (size_t k = 0; k < kBlock; ++k) {
            firstBits[k] = LooseBits(0);
            firstByte[k] = LooseByte(0);
            lastBits[k] = LooseBits(last);
            lastByte[k] = LooseByte(last);
        }
        for (at = 0; starts - at >= kBlock; at += kBlock) {
            TBlock firsts, lasts;
            std::memcpy(&firsts, bytes + at, kBlock);
            std::memcpy(&lasts, bytes + at + last, kBlock);
            const auto agree = ((firsts | firstBits) == firstByte) & ((lasts | lastBits) == lastByte);
            uint64_t halves[2];
            std::memcpy(halves, &agree, sizeof halves);
            if ((halves[0] | halves[1]) == 0) continue;
            for (size_t k = at; k < at + kBlock; ++k)
                if (MayBeginAt(bytes + k)) return true;
        }
        return false;
    }
#endif

    // The pattern's bytes at `p`, letters the search folds in either case.
    bool MayBeginAt(const uint8_t* p) const {
        for (size_t j = 0; j < FPattern.size(); ++j)
            if ((p[j] | LooseBits(j)) != LooseByte(j)) return false;
        return true;
    }

    // For MayBeIn: 0x20 where the pattern's byte `j` is a letter the search
    // folds, so that or-ing it in makes either case of the letter one byte.
    uint8_t LooseBits(size_t j) const { return FFoldable[j] && FPattern[j] >= 'A' && FPattern[j] <= 'Z' ? 0x20 : 0; }
    uint8_t LooseByte(size_t j) const { return static_cast<uint8_t>(FPattern[j] | LooseBits(j)); }

    // Stops at the text's 0x00 at the latest: no pattern byte is 0x00.
    bool MatchesAt(const uint8_t* text) const {
        for (size_t j = 0; j < FPattern.size(); ++j) {
            const uint8_t b = FFoldable[j] ? Fold(text[j]) : text[j];
            if (b != FPattern[j]) return false;
        }
        return true;
    }

    std::vector<uint8_t> FPattern;  // folded where it stands as one-byte characters
    std::vector<bool> FFoldable;
    std::vector<uint32_t> FChars;
    std::vector<uint32_t> FPrefixBytes;  // bytes of the first i + 1 characters
    std::vector<uint32_t> FBorders;
    bool FExact;
    bool FIgnoreCase;
    bool FFoldsLetters = false;  // a letter of the pattern matches in either case
};

bool IsSearchMode(uint8_t mode) {
    switch (mode) {
    case 1: case 2: case 5: case 6: case 9: case 10: case 13: case 14:
        return true;
    default:
        return false;
    }
}

// Compares each distinct text once for as long as the pattern stays the
// same: a text is known by its offset. Holds the SearchMemory.
class TSearchMemo {
public:
    TSearchMemo(const TDatabaseImage& image, const TTextMatcher& matcher, const char* pattern, uint8_t options)
        : FBase(image.Bytes.get()), FSize(static_cast<size_t>(image.Size)), FMatcher(matcher), FMemory(SearchMemory) {
        const size_t words = (FSize + 1) / kPerWord + 1;
        if (!FMemory.Words || FMemory.WordCount != words) {
            FMemory.Words.reset(static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))));
            if (!FMemory.Words) throw std::bad_alloc();
            FMemory.WordCount = words;
        } else if (FMemory.Pattern != pattern || FMemory.Options != options) {
            ClearTouched();
        } else {
            return;
        }
        FMemory.Touched.clear();
        FMemory.Pattern = pattern;
        FMemory.Options = options;
        FMemory.FileSought = false;
        Remember(FSize, false);  // the empty text, at the image's trailing 0x00
    }

    // Whether the text at `offset` in the image matches.
    bool Matches(size_t offset) {
        if (const uint32_t state = StateOf(offset) & kStateBits) return state == kMatched;
        return Compare(offset);
    }

    // Whether any text of the file can match: false when the pattern's bytes
    // are nowhere in it. Sought once for the pattern.
    bool MayMatchAnywhere() {
        if (!FMemory.FileSought) {
            FMemory.MayBeInFile = FMatcher.MayBeIn(FBase, FSize);
            FMemory.FileSought = true;
        }
        return FMemory.MayBeInFile;
    }
    bool KnownToMatchNowhere() const { return FMemory.FileSought && !FMemory.MayBeInFile; }

    // Whether the Org after the inline text at `offset` is known not to match.
    bool OrgAfterMisses(size_t offset) const { return StateOf(offset) & kOrgAfterMiss; }
    void RememberOrgAfterMiss(size_t offset) { Set(offset, kOrgAfterMiss); }

private:
    // The first comparison of a text: out of the scan's way, which seldom needs it.
    //
    // A text is the tail of every text that begins before it in the same run
    // of bytes, and from a shared character boundary on both are cut into the
    // same characters. So the text at a boundary contains the pattern when a
    // match begins between it and a later boundary, or the text from that
    // boundary on contains it. The pattern is sought through the text's
    // characters, each read once, until a match is found or no match can begin
    // before a boundary already known; every boundary passed is then known.
    NORRITH_COLD bool Compare(size_t offset) {
        if (FMatcher.Exact()) {
            const bool found = FMatcher.Equals(FBase + offset);
            Remember(offset, found);
            return found;
        }
        // A short text is compared alone: a search for the pattern's bytes
        // rules most out, and only the text's own offset is remembered.
        const uint8_t* text = FBase + offset;
        if (const void* zero = std::memchr(text, 0, std::min(kShortText + 1, FSize - offset + 1))) {
            const auto length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
            const bool found = length >= FMatcher.Bytes() && FMatcher.MayBeIn(text, length) && FMatcher.Contains(text);
            Remember(offset, found);
            return found;
        }
        const uint32_t chars = FMatcher.CharCount();
        constexpr size_t kNone = SIZE_MAX;
        size_t known = kNone;  // the first boundary passed whose text is known
        size_t at = offset;    // a character boundary of the text from `offset`
        uint32_t matched = 0;  // pattern characters matched up to `at`
        size_t stop;           // the boundaries from `offset` to before it share the answer
        bool found = false;
        for (;;) {
            if (known == kNone && Known(at)) known = at;
            // The earliest match still possible begins at or after `known`.
            if (known != kNone && at - FMatcher.PrefixBytes(matched) >= known) {
                found = Found(known);
                stop = known;
                break;
            }
            if (FBase[at] == 0) {
                stop = at;
                break;
            }
            size_t length;
            matched = FMatcher.Next(matched, FMatcher.CharAt(FBase + at, length));
            at += length;
            if (matched == chars) {
                found = true;
                stop = at - FMatcher.PrefixBytes(chars) + 1;  // the match's own start included
                break;
            }
        }
        for (size_t b = offset; b < stop; b += CharLengthAt(FBase + b)) Remember(b, found);
        return found;
    }

    static constexpr size_t kShortText = 64;
    // Per offset four bits: two of state, and whether the Org after an
    // inline text there is known not to match.
    static constexpr size_t kPerWord = 16;
    static constexpr uint32_t kUnknown = 0, kUnmatched = 1, kMatched = 3, kStateBits = 3, kOrgAfterMiss = 4;
    // Past this many touched words a new pattern clears them all at once.
    size_t TouchedLimit() const { return FMemory.WordCount / 8; }

    uint32_t StateOf(size_t offset) const {
        return static_cast<uint32_t>(FMemory.Words[offset / kPerWord] >> (offset % kPerWord * 4)) & 15;
    }
    bool Known(size_t offset) const { return (StateOf(offset) & kStateBits) != kUnknown; }
    bool Found(size_t offset) const { return (StateOf(offset) & kStateBits) == kMatched; }
    void Remember(size_t offset, bool found) { Set(offset, found ? kMatched : kUnmatched); }
    void Set(size_t offset, uint32_t bits) {
        uint64_t& word = FMemory.Words[offset / kPerWord];
        if (word == 0 && FMemory.Touched.size() <= TouchedLimit()) FMemory.Touched.push_back(static_cast<uint32_t>(offset / kPerWord));
        word |= uint64_t{bits} << (offset % kPerWord * 4);
    }
    void ClearTouched() {
        if (FMemory.Touched.size() > TouchedLimit())
            std::fill_n(FMemory.Words.get(), FMemory.WordCount, uint64_t{0});
        else
            for (const uint32_t word : FMemory.Touched) FMemory.Words[word] = 0;
    }

    const uint8_t* FBase;
    size_t FSize;
    const TTextMatcher& FMatcher;
    TSearchMemory& FMemory;
};

// `chosen ? a : b` as arithmetic, which compilers keep free of branches.
uint32_t Select(bool chosen, uint32_t a, uint32_t b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(chosen);
    return (a & mask) | (b & ~mask);
}

// Whether a field beginning with `b` is an inline text rather than empty or a redirect.
bool IsTextByte(uint8_t b) { return b > 0x02 && b != 0xFF; }

// The offsets of a record's two texts; the empty text is the image's own
// trailing 0x00, at the image's size. kOrgAfterRegion: the Region is an
// inline text, and the Org's field begins where that text ends.
constexpr uint32_t kOrgAfterRegion = UINT32_MAX;
struct TRecordTexts {
    uint32_t Region;
    uint32_t Org;
};

// The offset of a text ReadLocationField() returned.
uint32_t TextOffset(const TDatabaseImage& image, const char* text) {
    if (text == EmptyText) return static_cast<uint32_t>(image.Size);
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(text) - image.Bytes.get());
}

// The texts of the record at `recordOffset` in any shape, read by the general
// field reader; the Org only `withOrg`.
NORRITH_COLD TRecordTexts ReadAnyTexts(TDatabase& db, uint32_t recordOffset, bool withOrg) {
    const TDatabaseImage& image = db.Image;
    uint32_t position = recordOffset + 4;
    TRecordTexts texts;
    texts.Region = TextOffset(image, ReadLocationField(db, position, false));
    if (withOrg)
        texts.Org = position == kEndNotSought ? kOrgAfterRegion : TextOffset(image, ReadLocationField(db, position));
    return texts;
}

// Reads the texts of the record at `recordOffset` when its fields have the
// shapes writers use: in the record or behind one move redirect, the Region
// an inline text or a return redirect to a text, and after a return redirect
// the Org empty, an inline text or a return redirect to a text. False for any
// other shape, which ReadLocationField() reads instead; where both read a
// record they give the same texts. Without `withOrg` only the Region is read,
// and the Org's shape does not matter. The loader checked that the record's
// fields begin inside the file.
NORRITH_HOT bool ReadUsualTexts(const TDatabaseImage& image, uint32_t recordOffset, bool withOrg, TRecordTexts& texts) {
    const auto size = static_cast<uint32_t>(image.Size);
    const uint8_t* base = image.Bytes.get();
    // Whether a record moves or returns follows no pattern a processor could
    // learn: a move whose offset lies in the file is taken without a branch,
    // its target clamped to the file until the shape is checked. Any other
    // move stays at its 0x01, which no short way reads.
    const uint32_t head = Load32(base + recordOffset + 4);
    const bool moves = ((head & 0xFF) == 0x01) & (recordOffset + 8 <= size);
    const uint32_t field = Select(moves, std::min(head >> 8, size), recordOffset + 4);
    if (base[field] != 0x02) {
        if (!IsTextByte(base[field])) return false;
        texts = {field, kOrgAfterRegion};
        return true;
    }
    // A return redirect at `field`: its offset and the next field's kind must lie in the file.
    const uint32_t orgField = field + 4;
    if (orgField > size) return false;
    const uint32_t region = Load24(base + field + 1);
    if (region >= size || !IsTextByte(base[region])) return false;
    texts.Region = region;
    if (!withOrg) return true;
    const uint8_t orgKind = base[orgField];
    uint32_t org = orgField;
    if (orgKind == 0x02) {
        org = Load24(base + orgField + 1);
        if (orgField + 4 > size || org >= size || !IsTextByte(base[org])) return false;
    } else if (orgKind == 0x00 || orgKind == 0xFF) {
        org = size;
    } else if (orgKind == 0x01) {
        return false;
    }
    texts.Org = org;
    return true;
}

// A hint to the processor; nothing where the compiler offers none.
NORRITH_HOT void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Records lie in index order, but the pairs of fields they move to lie
// anywhere in the file: ask for the one of a record some way ahead of need.
constexpr int32_t kPrefetchRecords = 16;
NORRITH_HOT void PrefetchMoveTarget(const TDatabaseImage& image, const uint8_t* entry) {
    const uint8_t* head = image.Bytes.get() + Load24(entry + 4) + 4;
    Prefetch(image.Bytes.get() + std::min(Load24(head + 1), static_cast<uint32_t>(image.Size)));
}

// Whether the Org after the inline Region at `region` matches. Every record
// whose Region is that text has the same Org, so a miss is remembered there.
NORRITH_COLD bool OrgAfterTextMatches(uint32_t region, TSearchMemo& memo) {
    const uint32_t end = TextEnd(Database, region);
    uint32_t position = end < static_cast<uint32_t>(Database.Image.Size) ? end + 1 : end;
    const bool found = memo.Matches(TextOffset(Database.Image, ReadLocationField(Database, position)));
    if (!found) memo.RememberOrgAfterMiss(region);
    return found;
}

// Whether the Org of a record's texts matches.
bool OrgMatches(const TRecordTexts& texts, TSearchMemo& memo) {
    if (texts.Org != kOrgAfterRegion) return memo.Matches(texts.Org);
    return !memo.OrgAfterMisses(texts.Region) && OrgAfterTextMatches(texts.Region, memo);
}

constexpr int32_t kRecordsBeforeAsking = 4096;

// The first record from `start` on whose texts match, or -1.
// Each kind of scan is a loop of its own, compiled for speed however seldom
// the compiler guesses the call is made.
template <bool kTestRegion, bool kTestOrg>
NORRITH_LOOP int32_t ScanRecords(int32_t start, TSearchMemo& memo) {
    const TDatabaseImage& image = Database.Image;
    const int32_t count = Database.RecordCount;
    const int32_t prefetchEnd = count - kPrefetchRecords;
    if (memo.KnownToMatchNowhere()) return -1;
    // A scan that has found nothing for a while asks whether the pattern is in
    // the file at all. Reading the bytes once costs less than most of a scan,
    // whose reads of shared pairs jump about the file, and a call that soon
    // finds its match never pays for it.
    const int32_t askAt = start + kRecordsBeforeAsking;
    const uint8_t* entry = EntryAt(Database, start);
    for (int32_t i = start; i <= count; ++i, entry += kEntrySize) {
        if (i == askAt && !memo.MayMatchAnywhere()) return -1;
        if (i <= prefetchEnd) PrefetchMoveTarget(image, entry + kPrefetchRecords * kEntrySize);
        const uint32_t recordOffset = Load24(entry + 4);
        TRecordTexts texts;
        if (!ReadUsualTexts(image, recordOffset, kTestOrg, texts)) texts = ReadAnyTexts(Database, recordOffset, kTestOrg);
        if ((kTestRegion && memo.Matches(texts.Region)) || (kTestOrg && OrgMatches(texts, memo))) return i;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exports

extern "C" {

NORRITH_API bool NORRITH_CALL LoadQQWry(const char* path) {
    if (!path) path = "";
    TDatabase candidate;
    if (!ReadFileImage(path, candidate.Image) || !ValidateDatabase(candidate)) return false;

    Database = std::move(candidate);
    DatabaseLoaded = true;
    SearchMemory = {};
    // As after a walk over every record without texts.
    FetchQuick(Database.RecordCount);
    return true;
}

NORRITH_API int32_t NORRITH_CALL GetIPCount() { return DatabaseLoaded ? Database.RecordCount : 0; }

NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t index, uint8_t quick) { return Fetch(index, quick != 0); }

NORRITH_API TIPInfoRec* NORRITH_CALL SearchIP(uint32_t address) {
    if (!DatabaseLoaded) return nullptr;
    const uint32_t numeric = ReverseBytes(address);
    // One lookup costs less as a scan than as a preparation, which reads all
    // a scan does and more: a caller that asks once never prepares.
    if (!Database.LookupPrepared && std::exchange(Database.LookedUp, true)) PrepareLookup(Database);
    const int32_t found = !Database.LookupPrepared ? ScanLookup(numeric)
                          : Database.Ordered       ? BisectLookup(numeric)
                          : Database.RunsBuilt     ? RunLookup(numeric)
                                                   : ScanLookup(numeric);
    return found == -1 ? nullptr : Fetch(found, false);
}

NORRITH_API TIPInfoRec* NORRITH_CALL SearchRecord(int32_t start, const char* text, uint8_t mode) {
    // Searching both texts is a Region search that falls back to the Org.
    const bool both = (mode & (smRegion | smOrg)) == (smRegion | smOrg);
    if (both) mode = static_cast<uint8_t>(mode & ~smOrg);
    if (!text || !*text || !DatabaseLoaded || start > Database.RecordCount) return nullptr;
    start = std::max(start, 1);
    if (!IsSearchMode(mode)) {
        Fetch(Database.RecordCount, false);  // where a scan that matches nothing leaves the record
        return nullptr;
    }

    const TTextMatcher matcher(text, (mode & smExact) != 0, (mode & smIgnoreCase) != 0);
    TSearchMemo memo(Database.Image, matcher, text, static_cast<uint8_t>(mode & (smExact | smIgnoreCase)));
    int32_t found;
    if (both)
        found = ScanRecords<true, true>(start, memo);
    else if (mode & smRegion)
        found = ScanRecords<true, false>(start, memo);
    else
        found = ScanRecords<false, true>(start, memo);
    if (found != -1) return Fetch(found, false);
    Fetch(Database.RecordCount, false);
    return nullptr;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The load for callers that cannot catch a C++ exception: the outcome as a
// number and the error's message copied into the caller's buffer.

namespace {

// Copies `text` into `buffer`, cut to fit and always NUL-terminated; writes
// nothing without a buffer.
void CopyMessage(const char* text, char* buffer, int32_t bufferSize) noexcept {
    if (!buffer || bufferSize <= 0) return;
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(bufferSize) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

extern "C" NORRITH_API int32_t NORRITH_CALL TryLoadQQWry(const char* path, char* message, int32_t messageSize) {
    try {
        const bool loaded = LoadQQWry(path);
        CopyMessage("", message, messageSize);
        return loaded ? 1 : 0;
    } catch (const std::exception& error) {
        CopyMessage(error.what(), message, messageSize);
    } catch (...) {
        CopyMessage("Unknown error while loading", message, messageSize);
    }
    return -1;
}
