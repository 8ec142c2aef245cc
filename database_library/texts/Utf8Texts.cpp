#include "texts/Utf8Texts.h"

#include <algorithm>
#include <bit>

#include "texts/GbkCodec.h"
#include "texts/RecordTexts.h"

namespace norrith {
namespace {

// The distinct offsets of a set, in order, each with its rank: one bit per
// byte of the image, and the bits before each word counted.
class TOffsetSet {
public:
    explicit TOffsetSet(size_t limit) : FWords(limit / 64 + 1), FRanks(FWords.size() + 1) {}

    void Add(uint32_t offset) { FWords[offset / 64] |= uint64_t{1} << (offset % 64); }

    // Counts the bits; Add no more after this.
    size_t Seal() {
        for (size_t w = 0; w < FWords.size(); ++w)
            FRanks[w + 1] = FRanks[w] + static_cast<uint32_t>(std::popcount(FWords[w]));
        return FRanks.back();
    }

    // The place of `offset` among the set's offsets in order.
    uint32_t RankOf(uint32_t offset) const {
        const uint64_t below = FWords[offset / 64] & ((uint64_t{1} << (offset % 64)) - 1);
        return FRanks[offset / 64] + static_cast<uint32_t>(std::popcount(below));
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
        const size_t start = out.size();
        uint32_t at = offset;
        while (base[at] != 0) {
            size_t length;
            char bytes[3];
            const size_t put = PutUtf8(DecodeGbkChar(base + at, length), bytes);
            out.insert(out.end(), bytes, bytes + put);
            at += static_cast<uint32_t>(length);
        }
        out.push_back('\0');
        if (out.size() > budget) {
            overBudget = true;
            return;
        }
        converted[rank++] = static_cast<uint32_t>(start);
        haveText = true;
        walked = offset;
        walkedOut = start;
        end = at;
    });
    if (overBudget) return nullptr;
    for (uint32_t& text : records) text = converted[offsets.RankOf(text)];
    out.shrink_to_fit();
    return texts;
}

}  // namespace norrith
