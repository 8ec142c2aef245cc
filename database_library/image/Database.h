// One open database: a file that passed the checks, what the loader derived
// from it, and what lookups and searches prepare from it as they need.
//
// Never changes once open, as callers see it. What is learnt or prepared
// later (where long texts end, the lookup tables, search memories) is
// prepared safely for any number of threads reading at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Image.h"

namespace norrith {

constexpr uint32_t kEntrySize = 7;  // StartIP (4) + RecordOffset (3)
constexpr uint32_t kHeaderSize = 8;

class TLookup;
class TSearchMemories;
class TUtf8Texts;

struct TDatabase {
    TDatabase();
    ~TDatabase();
    TDatabase(TDatabase&&) noexcept;
    TDatabase& operator=(TDatabase&&) noexcept;

    TDatabaseImage Image;
    int32_t RecordCount = 0;
    // The first index entry, set once the loader has checked that the whole
    // index lies in the file.
    const uint8_t* Entries = nullptr;

    // Where texts end, learnt as reads need it: entry b is the offset of the
    // first 0x00 at or after byte b << TextEndShift, 0 until sought. Blocks
    // hold at least as many bytes as the file has per record, so there is at
    // most one entry per record. Any reader may fill an entry; every writer
    // writes the same value.
    std::unique_ptr<std::atomic<uint32_t>[]> TextEndBlocks;
    int TextEndShift = 0;

    std::unique_ptr<TLookup> Lookup;
    std::unique_ptr<TSearchMemories> Searches;
    std::unique_ptr<TUtf8Texts> Utf8;  // only for a handle that gives UTF-8
};

// The header rules, which need only the header and the file's size. False
// for a file that breaks one; else the two offsets.
bool HeaderPasses(const uint8_t* header, int64_t fileSize, int32_t& firstIndex, int32_t& lastIndex);

// Applies the header rules to `db.Image`, checks that every index entry and
// every EndIP lies in the file, and prepares what every reader shares. False
// for a file that breaks a rule. Raises std::bad_alloc when memory runs out.
bool ValidateDatabase(TDatabase& db);

// The index entry of record `index`, 1 to RecordCount: StartIP, then the
// 3-byte record offset. The loader checked the index as a whole, so that a
// lookup, which reads several entries, pays for no check of its own.
inline const uint8_t* EntryAt(const TDatabase& db, int32_t index) {
    return db.Entries + static_cast<size_t>(index - 1) * kEntrySize;
}

inline uint32_t StartIpOf(const TDatabase& db, int32_t index) { return Load32(EntryAt(db, index)); }
inline uint32_t RecordOffsetOf(const TDatabase& db, int32_t index) { return Load24(EntryAt(db, index) + 4); }

// EndIP of the record at `recordOffset`; the loader checked every record's.
inline uint32_t EndIpAt(const TDatabase& db, uint32_t recordOffset) {
    return Load32(ImageAt(db.Image, recordOffset, 4));
}
inline uint32_t EndIpOf(const TDatabase& db, int32_t index) { return EndIpAt(db, RecordOffsetOf(db, index)); }

}  // namespace norrith
