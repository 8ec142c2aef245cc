#include "texts/Utf8Texts.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "texts/GbkCodec.h"
#include "texts/RecordTexts.h"

namespace norrith {
namespace {

// Bits set in `word`. std::popcount becomes a call into the compiler's
// runtime on processors the build may not assume have the instruction; this
// stays inline, and the rank of every record's two texts takes one each.
inline uint32_t CountBits(uint64_t word) {
#if defined(__POPCNT__) || defined(__ARM_NEON) || defined(__aarch64__)
    return static_cast<uint32_t>(std::popcount(word));
#else
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<uint32_t>((word * 0x0101010101010101u) >> 56);
#endif
}

// The distinct offsets of a set, in order, each with its rank: one bit per
// byte of the image, and the bits before each word counted.
class TOffsetSet {
public:
    explicit TOffsetSet(size_t limit) : FWords(limit / 64 + 1), FRanks(FWords.size() + 1) {}

    void Add(uint32_t offset) { FWords[offset / 64] |= uint64_t{1} << (offset % 64); }

    // Counts the bits; Add no more after this.
    size_t Seal() {
        for (size_t w = 0; w < FWords.size(); ++w)
            FRanks[w + 1] = FRanks[w] + CountBits(FWords[w]);
        return FRanks.back();
    }

    // The place of `offset` among the set's offsets in order.
    uint32_t RankOf(uint32_t offset) const {
        const uint64_t below = FWords[offset / 64] & ((uint64_t{1} << (offset % 64)) - 1);
        return FRanks[offset / 64] + CountBits(below);
    }

    // Calls `visit` with each offset in order.
    template <typename TVisit>
    void ForEach(TVisit visit) const {
        for (size_t w = 0; w < FWords.size(); ++w)
            for (uint64_t bits = FWords[w]; bits; bits &= bits - 1)
                visit(static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    }

private:
    std::vector<uint64_t> FWords;
    std::vector<uint32_t> FRanks;
};

}  // namespace

// Texts are converted in the order they lie in the file. A text that starts
// on a character boundary of the text converted last, and ends with it, is
// that text's tail in UTF-8 as well, and shares its bytes: however many
// records point into one long text, it is converted once. Only a text that
// starts inside a two-byte character of another is decoded on its own, and
// the budget bounds what such texts can cost.
std::unique_ptr<TUtf8Texts> TUtf8Texts::Build(const TDatabase& db) {
    auto texts = std::make_unique<TUtf8Texts>();
    const auto size = static_cast<uint32_t>(db.Image.Size);
    const size_t count = static_cast<size_t>(db.RecordCount);
    std::vector<uint32_t>& records = texts->FRecordTexts;
    records.resize(2 * count);
    TOffsetSet offsets(size);
    for (size_t i = 0; i < count; ++i) {
        const TTextPair pair = ReadRecordTexts(db, static_cast<int32_t>(i + 1));
        records[2 * i] = TextOffset(db.Image, pair.Region);
        records[2 * i + 1] = TextOffset(db.Image, pair.Org);
        offsets.Add(records[2 * i]);
        offsets.Add(records[2 * i + 1]);
    }
    std::vector<uint32_t> converted(offsets.Seal());

    const size_t budget = std::min<size_t>(kBudgetFactor * size_t{size} + 65536, UINT32_MAX);
    std::vector<char>& out = texts->FBytes;
    out.reserve(size_t{size} + size_t{size} / 2 + 16);
    const uint8_t* base = db.Image.Bytes.get();
    // A place on the text converted last: a character boundary in the image
    // and where it lies in `out`; and where that text ends.
    uint32_t walked = 0, end = 0;
    size_t walkedOut = 0;
    bool haveText = false, overBudget = false;
    size_t rank = 0;
    offsets.ForEach([&](uint32_t offset) {
        if (overBudget) return;
        if (haveText && offset <= end) {
            while (walked < offset) {
                if (base[walked] < 0x80) {
                    ++walked, ++walkedOut;
                    continue;
                }
                size_t length;
                char bytes[3];
                walkedOut += PutUtf8(DecodeGbkChar(base + walked, length), bytes);
                walked += static_cast<uint32_t>(length);
            }
            if (walked == offset) {
                converted[rank++] = static_cast<uint32_t>(walkedOut);
                return;
            }
        }
        // The image's own trailing 0x00 ends a text cut off by the end of the file.
        const char* text = reinterpret_cast<const char*>(base + offset);
        const size_t length = std::strlen(text);
        // A byte becomes at most three.
        const size_t start = out.size(), room = 3 * length + 1;
        out.resize(start + room);
        out.resize(start + GbkToUtf8(text, out.data() + start, room) + 1);
        if (out.size() > budget) {
            overBudget = true;
            return;
        }
        converted[rank++] = static_cast<uint32_t>(start);
        haveText = true;
        walked = offset;
        walkedOut = start;
        end = offset + static_cast<uint32_t>(length);
    });
    if (overBudget) return nullptr;
    for (uint32_t& text : records) text = converted[offsets.RankOf(text)];
    out.shrink_to_fit();
    return texts;
}

}  // namespace norrith
