// The checked file image: a file that passed the checks, and what the
// loader derived from it to read it. What lookups, searches and other
// encodings build from it is the handle's (Handle.h).
//
// Never changes once open, as callers see it. Where long texts end is learnt
// later, safely for any number of threads reading at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "image/Format.h"
#include "image/Image.h"

namespace norrith {

struct TDatabase {
    TDatabaseImage Image;
    int32_t RecordCount = 0;
    // The first index entry, set once the loader has checked that the whole
    // index lies in the file.
    const uint8_t* Entries = nullptr;

    // Where texts end, learnt as reads need it: entry b is the offset of the
    // first 0x00 at or after byte b << TextEndShift, 0 until sought. Every
    // read of a text may need it, so it stays with the image it describes;
    // the texts' code sizes it (PrepareTextEnds) and fills it. Any reader
    // may fill an entry; every writer writes the same value.
    std::unique_ptr<std::atomic<uint32_t>[]> TextEndBlocks;
    int TextEndShift = 0;
};

// The header rules, which need only the header and the file's size. False
// for a file that breaks one; else the two offsets.
bool HeaderPasses(const uint8_t* header, int64_t fileSize, int32_t& firstIndex, int32_t& lastIndex);

// Applies the header rules to `db.Image` and checks that every index entry
// and every EndIP lies in the file. False for a file that breaks a rule.
bool ValidateDatabase(TDatabase& db);

// The index entry of record `index`, 1 to RecordCount: StartIP, then the
// 3-byte record offset. The loader checked the index as a whole, so that a
// lookup, which reads several entries, pays for no check of its own.
inline const uint8_t* EntryAt(const TDatabase& db, int32_t index) {
    return db.Entries + static_cast<size_t>(index - 1) * kEntrySize;
}

inline uint32_t StartIpOf(const TDatabase& db, int32_t index) { return Load32(EntryAt(db, index)); }
inline uint32_t RecordOffsetOf(const TDatabase& db, int32_t index) { return Load24(EntryAt(db, index) + kAddressSize); }

// EndIP of the record at `recordOffset`; the loader checked every record's.
inline uint32_t EndIpAt(const TDatabase& db, uint32_t recordOffset) {
    return Load32(ImageAt(db.Image, recordOffset, kAddressSize));
}
inline uint32_t EndIpOf(const TDatabase& db, int32_t index) { return EndIpAt(db, RecordOffsetOf(db, index)); }

}  // namespace norrith
