// NorrithU: the six functions of the original DLL, over one process-wide
// handle and the one record they hand out.
//
// The handle is opened and read by the same code as any other; what is the
// six functions' own is the shared record, the cache that says which record
// it holds whole, and when its texts are dropped.

#include <exception>
#include <memory>

#include "Handle.h"
#include "texts/RecordTexts.h"
#include "norrith.h"

namespace {

using norrith::EmptyText;

// The database of the six functions. A plain pointer, never freed at exit,
// so that it outlives every other static it might need when it goes.
norrith_db* Current = nullptr;
TIPInfoRec SharedRecord = {0, 0, 0, EmptyText, EmptyText};
int32_t RecordCache = -1;

// Opening a file drops the texts handed out so far: they may point into the
// image a successful load is about to replace.
void ForgetTexts() {
    RecordCache = -1;
    SharedRecord.Region = EmptyText;
    SharedRecord.Org = EmptyText;
}

// Fills the SharedRecord with record `index` without texts.
void FetchQuick(int32_t index) {
    const norrith::TDatabase& db = Current->Database;
    SharedRecord.StartIP = norrith::StartIpOf(db, index);
    SharedRecord.EndIP = norrith::EndIpOf(db, index);
    SharedRecord.Index = index;
    RecordCache = -1;
}

// Makes `record` the SharedRecord, whole.
void Hold(const norrith_record& record) {
    SharedRecord = {static_cast<int32_t>(record.index), record.first, record.last, record.region, record.org};
    RecordCache = SharedRecord.Index;
}

TIPInfoRec* Fetch(int32_t index, bool quick) {
    if (!Current || index < 1 || index > Current->Database.RecordCount) return nullptr;
    if (index == RecordCache) return &SharedRecord;
    if (quick) {
        FetchQuick(index);
        return &SharedRecord;
    }
    norrith_record record;
    norrith::FillRecord(*Current, index, record);
    Hold(record);
    return &SharedRecord;
}

// Where a lookup that finds nothing leaves the record: as a scan over every
// record without texts would.
void FetchLast() { FetchQuick(Current->Database.RecordCount); }

}  // namespace

extern "C" {

NORRITH_API bool NORRITH_CALL LoadQQWry(const char* path) {
    if (!path) path = "";
    std::unique_ptr<norrith_db> candidate = norrith::OpenFileHandle(path, NORRITH_GBK, ForgetTexts);
    if (!candidate) return false;
    delete Current;
    Current = candidate.release();
    // As after a walk over every record without texts.
    FetchLast();
    return true;
}

NORRITH_API int32_t NORRITH_CALL GetIPCount() { return Current ? Current->Database.RecordCount : 0; }

NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t index, uint8_t quick) { return Fetch(index, quick != 0); }

NORRITH_API TIPInfoRec* NORRITH_CALL SearchIP(uint32_t address) {
    if (!Current) return nullptr;
    norrith_record found;
    if (!norrith::LookupRecord(*Current, norrith::ReverseBytes(address), found)) {
        FetchLast();
        return nullptr;
    }
    Hold(found);
    return &SharedRecord;
}

NORRITH_API TIPInfoRec* NORRITH_CALL SearchRecord(int32_t start, const char* text, uint8_t mode) {
    if (!text || !*text || !Current || start > Current->Database.RecordCount) return nullptr;
    if (const int32_t found = norrith::SearchHandle(*Current, start, text, mode)) return Fetch(found, false);
    // As a scan that fetched every record with its texts.
    Fetch(Current->Database.RecordCount, false);
    return nullptr;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The load for callers that cannot catch a C++ exception: the outcome as a
// number and the error's message copied into the caller's buffer.

namespace {

void CopyMessage(const char* text, char* buffer, int32_t bufferSize) noexcept {
    if (bufferSize > 0) norrith::CopyMessage(text, buffer, static_cast<size_t>(bufferSize));
}

}  // namespace

extern "C" NORRITH_API int32_t NORRITH_CALL TryLoadQQWry(const char* path, char* message, int32_t messageSize) {
    try {
        const bool loaded = LoadQQWry(path);
        CopyMessage("", message, messageSize);
        return loaded ? 1 : 0;
    } catch (const std::exception& error) {
        CopyMessage(error.what(), message, messageSize);
    } catch (...) {
        CopyMessage("Unknown error while loading", message, messageSize);
    }
    return -1;
}
