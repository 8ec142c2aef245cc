#include "search/TextSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "texts/RecordTexts.h"
#include "search/TextMatcher.h"
#include "norrith.h"

namespace norrith {

// What a search learnt about the texts of a database, four bits for every
// offset: whether the text there was compared, whether it matched, and
// whether the Org after an inline text there is known not to match. Kept
// from call to call while the pattern stays the same, so that walking every
// match compares each text once; a new pattern clears only the words the old
// one set. Sized to the image at its first search.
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

TSearchMemories::TSearchMemories() = default;
TSearchMemories::~TSearchMemories() = default;

std::unique_ptr<TSearchMemory> TSearchMemories::Take(const char* pattern, uint8_t options) {
    const std::lock_guard<std::mutex> lock(FLock);
    if (FIdle.empty()) return std::make_unique<TSearchMemory>();
    // One that holds answers for this very pattern, else the one given back last.
    auto chosen = FIdle.end() - 1;
    for (auto it = FIdle.begin(); it != FIdle.end(); ++it)
        if ((*it)->Options == options && (*it)->Pattern == pattern) chosen = it;
    std::unique_ptr<TSearchMemory> memory = std::move(*chosen);
    FIdle.erase(chosen);
    return memory;
}

void TSearchMemories::GiveBack(std::unique_ptr<TSearchMemory> memory) {
    const std::lock_guard<std::mutex> lock(FLock);
    FIdle.push_back(std::move(memory));
}

namespace {

bool IsSearchMode(unsigned mode) {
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
    TSearchMemo(const TDatabaseImage& image, const TTextMatcher& matcher, TSearchMemory& memory, const char* pattern,
                uint8_t options)
        : FBase(image.Bytes.get()), FSize(static_cast<size_t>(image.Size)), FMatcher(matcher), FMemory(memory) {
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

// The offsets of a record's two texts; the empty text is the image's own
// trailing 0x00, at the image's size. kOrgAfterRegion: the Region is an
// inline text, and the Org's field begins where that text ends.
constexpr uint32_t kOrgAfterRegion = UINT32_MAX;
struct TRecordTexts {
    uint32_t Region;
    uint32_t Org;
};

// The texts of the record at `recordOffset` in any shape, read by the general
// field reader; the Org only `withOrg`.
NORRITH_COLD TRecordTexts ReadAnyTexts(const TDatabase& db, uint32_t recordOffset, bool withOrg) {
    const TDatabaseImage& image = db.Image;
    uint32_t position = recordOffset + kAddressSize;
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
    const uint32_t fields = recordOffset + kAddressSize;
    const uint32_t head = Load32(base + fields);
    const bool moves = ((head & 0xFF) == kMoveRedirect) & (fields + kRedirectSize <= size);
    const uint32_t field = Select(moves, std::min(head >> 8, size), fields);
    if (base[field] != kReturnRedirect) {
        if (!BeginsText(base[field])) return false;
        texts = {field, kOrgAfterRegion};
        return true;
    }
    // A return redirect at `field`: its offset and the next field's kind must lie in the file.
    const uint32_t orgField = field + kRedirectSize;
    if (orgField > size) return false;
    const uint32_t region = Load24(base + field + 1);
    if (region >= size || !BeginsText(base[region])) return false;
    texts.Region = region;
    if (!withOrg) return true;
    const uint8_t orgKind = base[orgField];
    uint32_t org = orgField;
    if (orgKind == kReturnRedirect) {
        org = Load24(base + orgField + 1);
        if (orgField + kRedirectSize > size || org >= size || !BeginsText(base[org])) return false;
    } else if (orgKind == kEmptyField || orgKind == kFilledField) {
        org = size;
    } else if (orgKind == kMoveRedirect) {
        return false;
    }
    texts.Org = org;
    return true;
}

// Records lie in index order, but the pairs of fields they move to lie
// anywhere in the file: ask for the one of a record some way ahead of need.
constexpr int32_t kPrefetchRecords = 16;
NORRITH_HOT void PrefetchMoveTarget(const TDatabaseImage& image, const uint8_t* entry) {
    const uint8_t* head = image.Bytes.get() + Load24(entry + kAddressSize) + kAddressSize;
    Prefetch(image.Bytes.get() + std::min(Load24(head + 1), static_cast<uint32_t>(image.Size)));
}

// Whether the Org after the inline Region at `region` matches. Every record
// whose Region is that text has the same Org, so a miss is remembered there.
NORRITH_COLD bool OrgAfterTextMatches(const TDatabase& db, uint32_t region, TSearchMemo& memo) {
    const uint32_t end = TextEnd(db, region);
    uint32_t position = end < static_cast<uint32_t>(db.Image.Size) ? end + 1 : end;
    const bool found = memo.Matches(TextOffset(db.Image, ReadLocationField(db, position)));
    if (!found) memo.RememberOrgAfterMiss(region);
    return found;
}

// Whether the Org of a record's texts matches.
bool OrgMatches(const TDatabase& db, const TRecordTexts& texts, TSearchMemo& memo) {
    if (texts.Org != kOrgAfterRegion) return memo.Matches(texts.Org);
    return !memo.OrgAfterMisses(texts.Region) && OrgAfterTextMatches(db, texts.Region, memo);
}

constexpr int32_t kRecordsBeforeAsking = 4096;

// The first record from `start` on whose texts match, or 0.
// Each kind of scan is a loop of its own, compiled for speed however seldom
// the compiler guesses the call is made.
template <bool kTestRegion, bool kTestOrg>
NORRITH_LOOP int32_t ScanRecords(const TDatabase& db, int32_t start, TSearchMemo& memo) {
    const TDatabaseImage& image = db.Image;
    const int32_t count = db.RecordCount;
    const int32_t prefetchEnd = count - kPrefetchRecords;
    if (memo.KnownToMatchNowhere()) return 0;
    // A scan that has found nothing for a while asks whether the pattern is in
    // the file at all. Reading the bytes once costs less than most of a scan,
    // whose reads of shared pairs jump about the file, and a call that soon
    // finds its match never pays for it.
    const int32_t askAt = start + kRecordsBeforeAsking;
    const uint8_t* entry = EntryAt(db, start);
    for (int32_t i = start; i <= count; ++i, entry += kEntrySize) {
        if (i == askAt && !memo.MayMatchAnywhere()) return 0;
        if (i <= prefetchEnd) PrefetchMoveTarget(image, entry + kPrefetchRecords * kEntrySize);
        const uint32_t recordOffset = Load24(entry + kAddressSize);
        TRecordTexts texts;
        if (!ReadUsualTexts(image, recordOffset, kTestOrg, texts)) texts = ReadAnyTexts(db, recordOffset, kTestOrg);
        if ((kTestRegion && memo.Matches(texts.Region)) || (kTestOrg && OrgMatches(db, texts, memo))) return i;
    }
    return 0;
}


}  // namespace

int32_t SearchRecords(const TDatabase& db, TSearchMemories& memories, int32_t start, const char* text, unsigned mode) {
    // Searching both texts is a Region search that falls back to the Org.
    const bool both = (mode & (smRegion | smOrg)) == (smRegion | smOrg);
    if (both) mode &= ~unsigned{smOrg};
    if (!text || !*text || start > db.RecordCount || !IsSearchMode(mode)) return 0;
    start = std::max(start, 1);

    const auto options = static_cast<uint8_t>(mode & (smExact | smIgnoreCase));
    const TTextMatcher matcher(text, (mode & smExact) != 0, (mode & smIgnoreCase) != 0);
    // Each search has a memory of its own while it runs; threads searching
    // at once take one each.
    std::unique_ptr<TSearchMemory> memory = memories.Take(text, options);
    struct TGiveBack {
        TSearchMemories& Memories;
        std::unique_ptr<TSearchMemory>& Memory;
        ~TGiveBack() { Memories.GiveBack(std::move(Memory)); }
    } giveBack{memories, memory};
    TSearchMemo memo(db.Image, matcher, *memory, text, options);
    if (both) return ScanRecords<true, true>(db, start, memo);
    if (mode & smRegion) return ScanRecords<true, false>(db, start, memo);
    return ScanRecords<false, true>(db, start, memo);
}

}  // namespace norrith
