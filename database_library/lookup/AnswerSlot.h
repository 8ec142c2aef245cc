// A record's answer in 16 bytes: its range and where its two texts start,
// already followed through their redirects. Once the record is known, an
// answer is one read instead of the index entry, the record and each
// redirect in turn, every read waiting on the one before.
#pragma once

#include <cstdint>

#include "image/Database.h"
#include "texts/RecordTexts.h"

namespace norrith {

// Aligned so that a slot never straddles two cache lines.
struct alignas(16) TAnswerSlot {
    uint32_t First;
    uint32_t Last;
    // Offsets in the image as TextOffset() gives them: the empty text is
    // the image's size, where no text read from the file can begin.
    uint32_t Region;
    uint32_t Org;
};
static_assert(sizeof(TAnswerSlot) == 16);

// The answer of the record at `recordOffset`, given its range, read from
// the file as every slot is made.
inline TAnswerSlot MakeAnswerSlot(const TDatabase& db, uint32_t first, uint32_t last, uint32_t recordOffset) {
    const TTextPair texts = ReadRecordTextsAt(db, recordOffset);
    return {first, last, TextOffset(db.Image, texts.Region), TextOffset(db.Image, texts.Org)};
}
inline TAnswerSlot ReadAnswerSlot(const TDatabase& db, int32_t index) {
    const uint32_t recordOffset = RecordOffsetOf(db, index);
    return MakeAnswerSlot(db, StartIpOf(db, index), EndIpAt(db, recordOffset), recordOffset);
}

// The text at an offset a slot holds. Computed as a mask, not a choice:
// compilers turn a choice into a branch, which the records without an Org
// would mispredict.
inline const char* SlotText(const TDatabaseImage& image, uint32_t offset) {
    const auto inFile = reinterpret_cast<uintptr_t>(image.Bytes.get()) + offset;
    const auto empty = reinterpret_cast<uintptr_t>(EmptyText);
    const uintptr_t isInFile = uintptr_t{0} - (offset < static_cast<uint32_t>(image.Size));
    return reinterpret_cast<const char*>((inFile & isInFile) | (empty & ~isInFile));
}

}  // namespace norrith
