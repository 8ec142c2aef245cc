// What a norrith_db is: one open database, the checked file image and what
// the handle builds from it. A UTF-8 handle is one that holds its texts
// converted (Utf8).
#pragma once

#include <cstdint>
#include <memory>

#include "image/Database.h"
#include "image/ImageSource.h"
#include "lookup/Lookup.h"
#include "search/TextSearch.h"
#include "texts/Utf8Texts.h"
#include "norrith.h"

struct norrith_db {
    norrith::TDatabase Database;
    // Built by the calls that first need them, from any thread: each is safe
    // for that, so that a handle callers hold as const may prepare them.
    mutable norrith::TLookup Lookup;
    mutable norrith::TSearchMemories Searches;
    // Built at the open, only for a handle that gives UTF-8.
    std::unique_ptr<norrith::TUtf8Texts> Utf8;
};

namespace norrith {

// Opens the file at `path` as a handle: null when it is not a valid
// database. Raises ENorrithLoadError when it cannot be opened, read or held,
// and for a UTF-8 handle whose texts would take too much memory (TooLarge).
// `opened` is called once the file is open.
std::unique_ptr<norrith_db> OpenFileHandle(const char* path, unsigned flags, void (*opened)() = nullptr);

#if !defined(_WIN32)
// The same for the file open at `descriptor`, over the file's own pages
// where the system maps them (MapFileImage), which the caller keeps steady.
std::unique_ptr<norrith_db> OpenMappedFileHandle(int descriptor, const char* name, unsigned flags,
                                                 const TMappedPages& mapped);
#endif

// The same for bytes in memory, which are copied.
std::unique_ptr<norrith_db> OpenMemoryHandle(const void* bytes, size_t size, unsigned flags);

// Copies `text` into `buffer`, cut to fit and always NUL-terminated; writes
// nothing without a buffer.
void CopyMessage(const char* text, char* buffer, size_t bufferSize) noexcept;

// Record `index`, which must exist, with its texts in the handle's encoding.
void FillRecord(const norrith_db& handle, int32_t index, norrith_record& out);

// LookupRecord for handles whose lookups are not ready, or not by the start
// table: out of line, so that the usual path saves no registers for it.
bool LookupRecordOtherwise(const norrith_db& handle, uint32_t numeric, norrith_record& out);

// Record `index` from its answer, with its texts in GBK.
inline void FillGbkAnswer(const TDatabaseImage& image, uint32_t index, const TAnswerSlot& answer, norrith_record& out) {
    out = {index, answer.First, answer.Last, SlotText(image, answer.Region), SlotText(image, answer.Org)};
}

// The same with its texts in the handle's encoding.
inline void FillAnswer(const norrith_db& handle, int32_t index, const TAnswerSlot& answer, norrith_record& out) {
    if (!handle.Utf8) return FillGbkAnswer(handle.Database.Image, static_cast<uint32_t>(index), answer, out);
    out = {static_cast<uint32_t>(index), answer.First, answer.Last, handle.Utf8->Region(index), handle.Utf8->Org(index)};
}

// The first record in index order holding `numeric` into `out`, as
// FillRecord gives it; false when none holds it. Inline: a lookup is a few
// dozen instructions, and a call's own cost is a good part of that.
inline bool LookupRecord(const norrith_db& handle, uint32_t numeric, norrith_record& out) {
    uint32_t candidate;
    TAnswerSlot answer;
    if (!handle.Lookup.FindCandidate(numeric, candidate, answer)) return LookupRecordOtherwise(handle, numeric, out);
    if (!TLookup::HoldsAddress(answer, numeric)) return false;
    FillAnswer(handle, static_cast<int32_t>(candidate), answer, out);
    return true;
}

// LookupRecord of each of `count` addresses into `out`, where no record
// holds one, number 0 and empty texts; how many records were found.
size_t LookupRecords(const norrith_db& handle, const uint32_t* numerics, size_t count, norrith_record* out);

// The first record from `start` on whose text (GBK) matches by `mode`, or 0,
// as SearchRecords. Raises std::bad_alloc when the memory for a search
// cannot be had.
int32_t SearchHandle(const norrith_db& handle, int32_t start, const char* text, unsigned mode);

}  // namespace norrith
