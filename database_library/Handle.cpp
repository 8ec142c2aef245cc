/*
 * Opens a database handle from a named file, from a descriptor whose pages the system maps (not on
 * Windows) or from a copy of bytes in memory, and then reads records out of it. Each opener loads
 * the image and hands it to Finish, which validates it, prepares where texts end and, for UTF-8
 * handles, builds the converted text table. Records come back as norrith_record, with texts in the
 * handle's encoding. They are read either from the answer slots of the handle's Lookup or from the
 * index entry and the record it points at.
 */
#include "Handle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "NorrithLoadError.h"
#include "image/ImageSource.h"
#include "texts/RecordTexts.h"

namespace norrith {
namespace {

// The rest of an open once the image is in: the checks, then what the
// handle's encoding needs.
std::unique_ptr<norrith_db> Finish(std::unique_ptr<norrith_db> handle, unsigned flags, const char* name) {
    // A failed check gives null, which callers read as "not a valid database". A throw is kept for
    // errors while loading. Validation also sets RecordCount and Entries, which the later steps
    // read through.
    if (!ValidateDatabase(handle->Database)) return nullptr;
    PrepareTextEnds(handle->Database);
    if ((flags & NORRITH_UTF8) != 0) {
        handle->Utf8 = TUtf8Texts::Build(handle->Database);
        // A null table means the converted texts would not fit, so this throws TooLarge instead of
        // returning null. That keeps it apart from an invalid file.
        if (!handle->Utf8)
            throw ENorrithLoadError(ENorrithLoadError::Kind::TooLarge,
                                    std::string("Texts too large to convert to UTF-8: ") + name);
    }
    return handle;
}

}  // namespace

std::unique_ptr<norrith_db> OpenFileHandle(const char* path, unsigned flags, void (*opened)()) {
    auto handle = std::make_unique<norrith_db>();
    // A false return from the read gives null, the same as an invalid file; `opened` is passed
    // through untouched.
    if (!ReadFileImage(path, handle->Database.Image, opened)) return nullptr;
    return Finish(std::move(handle), flags, path);
}

#if !defined(_WIN32)
std::unique_ptr<norrith_db> OpenMappedFileHandle(int descriptor, const char* name, unsigned flags,
                                                 const TMappedPages& mapped) {
    auto handle = std::make_unique<norrith_db>();
    if (!MapFileImage(descriptor, name, handle->Database.Image, mapped)) return nullptr;
    return Finish(std::move(handle), flags, name);
}
#endif

std::unique_ptr<norrith_db> OpenMemoryHandle(const void* bytes, size_t size, unsigned flags) {
    constexpr const char* kName = "(memory)";
    auto handle = std::make_unique<norrith_db>();
    // The same name labels the image and any TooLarge message.
    if (!CopyMemoryImage(bytes, size, kName, handle->Database.Image)) return nullptr;
    return Finish(std::move(handle), flags, kName);
}

void CopyMessage(const char* text, char* buffer, size_t bufferSize) noexcept {
    if (!buffer || bufferSize == 0) return;
    // One byte is always kept for the terminator, so a bufferSize of 4 with "hello" copies "hel"
    // and writes NUL at index 3. `text` must not be null, because strlen reads it.
    const size_t length = std::min(std::strlen(text), bufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void FillRecord(const norrith_db& handle, int32_t index, norrith_record& out) {
    const TDatabase& db = handle.Database;
    // When the lookup already holds an answer slot for this index, the slot gives first, last and
    // texts. Otherwise they are read from the index entry.
    if (TAnswerSlot slot; handle.Lookup.Slot(index, slot)) {
        FillAnswer(handle, index, slot, out);
        return;
    }
    const uint8_t* entry = EntryAt(db, index);
    out.index = static_cast<uint32_t>(index);
    // The entry is the 4-byte StartIP followed by the 3-byte record offset, and the record begins
    // with its EndIP.
    const uint32_t recordOffset = Load24(entry + kAddressSize);
    out.first = Load32(entry);
    out.last = EndIpAt(db, recordOffset);
    if (handle.Utf8) {
        out.region = handle.Utf8->Region(index);
        out.org = handle.Utf8->Org(index);
    } else {
        const TTextPair texts = ReadRecordTextsAt(db, recordOffset);
        out.region = texts.Region;
        out.org = texts.Org;
    }
}

bool LookupRecordOtherwise(const norrith_db& handle, uint32_t numeric, norrith_record& out) {
    TAnswerSlot answer;
    const int32_t found = handle.Lookup.Find(handle.Database, numeric, answer);
    // Record numbers start at 1, so 0 from Find means no record holds the address.
    if (found == 0) return false;
    FillAnswer(handle, found, answer, out);
    return true;
}

namespace {

// A batch's answer where no record holds the address.
norrith_record NoRecord() { return {0, 0, 0, EmptyText, EmptyText}; }

}  // namespace

size_t LookupRecords(const norrith_db& handle, const uint32_t* numerics, size_t count, norrith_record* out) {
    const TDatabase& db = handle.Database;
    // A GBK handle of an ordered file: each record straight from its slot.
    size_t holders = 0;
    // Only GBK handles take this path. When FindEachReady declines, the chunked path below does
    // the batch instead; a record of 0 marks an address nobody holds.
    if (!handle.Utf8 && handle.Lookup.FindEachReady(numerics, count, [&](size_t k, uint32_t record, const TAnswerSlot& slot) {
            if (record != 0) {
                FillGbkAnswer(db.Image, record, slot, out[k]);
                ++holders;
            } else {
                out[k] = NoRecord();
            }
        }))
        return holders;
    // Otherwise records and their answers first, a chunk at a time, so that the
    // lookups of a chunk overlap their reads; then the chunk's records.
    constexpr size_t kChunk = 256;
    // Fixed arrays on the stack, so 600 addresses run as chunks of 256, 256 and 88.
    int32_t found[kChunk];
    TAnswerSlot answers[kChunk];
    for (size_t from = 0; from < count; from += kChunk) {
        const size_t n = std::min(kChunk, count - from);
        // Fills found and answers for the chunk's n addresses, with 0 in found where no record
        // holds one.
        handle.Lookup.FindMany(db, numerics + from, n, found, answers);
        // A UTF-8 handle's texts are found by record number, in a table of their own.
        if (handle.Utf8)
            for (size_t i = 0; i < n; ++i)
                if (found[i] != 0) Prefetch(handle.Utf8->Region(found[i]));
        // A second pass, after the prefetches, writes each out entry in input order.
        for (size_t i = 0; i < n; ++i) {
            if (found[i] != 0) {
                FillAnswer(handle, found[i], answers[i], out[from + i]);
                ++holders;
            } else {
                out[from + i] = NoRecord();
            }
        }
    }
    return holders;
}

int32_t SearchHandle(const norrith_db& handle, int32_t start, const char* text, unsigned mode) {
    // The handle's mutable Searches lets a const handle keep what a search builds.
    return SearchRecords(handle.Database, handle.Searches, start, text, mode);
}

}  // namespace norrith
