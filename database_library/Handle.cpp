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
    if (!ValidateDatabase(handle->Database)) return nullptr;
    PrepareTextEnds(handle->Database);
    if ((flags & NORRITH_UTF8) != 0) {
        handle->Utf8 = TUtf8Texts::Build(handle->Database);
        if (!handle->Utf8)
            throw ENorrithLoadError(ENorrithLoadError::Kind::TooLarge,
                                    std::string("Texts too large to convert to UTF-8: ") + name);
    }
    return handle;
}

}  // namespace

std::unique_ptr<norrith_db> OpenFileHandle(const char* path, unsigned flags, void (*opened)()) {
    auto handle = std::make_unique<norrith_db>();
    if (!ReadFileImage(path, handle->Database.Image, opened)) return nullptr;
    return Finish(std::move(handle), flags, path);
}

std::unique_ptr<norrith_db> OpenMemoryHandle(const void* bytes, size_t size, unsigned flags) {
    constexpr const char* kName = "(memory)";
    auto handle = std::make_unique<norrith_db>();
    if (!CopyMemoryImage(bytes, size, kName, handle->Database.Image)) return nullptr;
    return Finish(std::move(handle), flags, kName);
}

void CopyMessage(const char* text, char* buffer, size_t bufferSize) noexcept {
    if (!buffer || bufferSize == 0) return;
    const size_t length = std::min(std::strlen(text), bufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void FillRecord(const norrith_db& handle, int32_t index, norrith_record& out) {
    const TDatabase& db = handle.Database;
    const uint8_t* entry = EntryAt(db, index);
    out.index = static_cast<uint32_t>(index);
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

void PrefetchRecordTexts(const norrith_db& handle, int32_t index) {
    if (handle.Utf8) {
        Prefetch(handle.Utf8->Region(index));
        return;
    }
    const TDatabase& db = handle.Database;
    // The field after the EndIP is a redirect in most records: its target.
    const uint8_t* base = db.Image.Bytes.get();
    // The loader checked that the EndIP lies in the file: the field after it
    // is at worst the image's zero padding.
    const uint8_t* field = base + RecordOffsetOf(db, index) + kAddressSize;
    if (field[0] == kMoveRedirect || field[0] == kReturnRedirect)
        Prefetch(base + std::min(Load24(field + 1), static_cast<uint32_t>(db.Image.Size)));
}

int32_t FindRecord(const norrith_db& handle, uint32_t numeric) {
    return handle.Lookup.Find(handle.Database, numeric);
}

void FindRecords(const norrith_db& handle, const uint32_t* numerics, size_t count, int32_t* found) {
    handle.Lookup.FindMany(handle.Database, numerics, count, found);
}

int32_t SearchHandle(const norrith_db& handle, int32_t start, const char* text, unsigned mode) {
    return SearchRecords(handle.Database, handle.Searches, start, text, mode);
}

}  // namespace norrith
