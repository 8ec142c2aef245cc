#include "texts/RecordTexts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace norrith {

const char EmptyText[] = "";

namespace {

// Entries of the text-end table are filled by whichever reader gets there
// first, each with the same value: relaxed atomics say no more than that.
uint32_t KnownEnd(const TDatabase& db, uint32_t block) {
    return db.TextEndBlocks[block].load(std::memory_order_relaxed);
}

// The first 0x00 at or after the start of block `block`, learnt once for
// every block passed on the way to it.
NORRITH_COLD uint32_t FirstZeroFromBlock(const TDatabase& db, uint32_t block) {
    if (const uint32_t known = KnownEnd(db, block)) return known;
    const uint8_t* base = db.Image.Bytes.get();
    const auto size = static_cast<uint32_t>(db.Image.Size);
    const uint32_t from = block << db.TextEndShift;
    // The image's trailing 0x00 stops the search at the latest.
    const auto end = static_cast<uint32_t>(static_cast<const uint8_t*>(std::memchr(base + from, 0, size - from + 1)) - base);
    for (uint32_t b = block; b <= end >> db.TextEndShift; ++b) db.TextEndBlocks[b].store(end, std::memory_order_relaxed);
    return end;
}

}  // namespace

void PrepareTextEnds(TDatabase& db) {
    const auto size = static_cast<uint32_t>(db.Image.Size);
    const uint32_t perRecord = size / static_cast<uint32_t>(std::max(db.RecordCount, 1)) + 1;
    db.TextEndShift = std::max(12, static_cast<int>(std::bit_width(perRecord)));
    const size_t blocks = (size >> db.TextEndShift) + 1;
    db.TextEndBlocks.reset(new std::atomic<uint32_t>[blocks]);
    for (size_t b = 0; b < blocks; ++b) db.TextEndBlocks[b].store(0, std::memory_order_relaxed);
}

uint32_t TextEnd(const TDatabase& db, uint32_t offset) {
    const auto size = static_cast<uint32_t>(db.Image.Size);
    if (offset >= size) return size;
    const uint32_t block = offset >> db.TextEndShift;
    // No 0x00 lies between a block's start and its first one.
    if (const uint32_t known = KnownEnd(db, block); known > offset) return known;
    const uint8_t* base = db.Image.Bytes.get();
    const auto blockEnd = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{block + 1} << db.TextEndShift));
    if (const void* zero = std::memchr(base + offset, 0, blockEnd - offset))
        return static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - base);
    return blockEnd == size ? size : FirstZeroFromBlock(db, block + 1);
}

const char* ReadAnyLocationField(const TDatabase& db, uint32_t& position, bool advance) {
    const TDatabaseImage& image = db.Image;
    uint64_t at = position;
    bool returns = false;
    uint64_t returnTo = 0;
    const char* text = EmptyText;
    for (int redirects = 0;; ++redirects) {
        const uint8_t* kind = ImageAt(image, at, 1);
        if (!kind || *kind == kEmptyField || *kind == kFilledField) break;
        if (*kind == kMoveRedirect || *kind == kReturnRedirect) {
            const uint8_t* offset = ImageAt(image, at + 1, kOffsetSize);
            if (redirects == kMaxRedirects || !offset) break;
            const uint32_t target = Load24(offset);
            if (*kind == kReturnRedirect && !returns) {
                returns = true;
                returnTo = at + kRedirectSize;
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

}  // namespace norrith
