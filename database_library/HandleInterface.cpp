// The handle functions of norrith.h: a C layer over Handle.h. Nothing
// throws across it.
#include <cstring>
#include <new>
#include <string>

#include "GbkCodec.h"
#include "Handle.h"
#include "TextSearch.h"

namespace {

using norrith::CopyMessage;
using norrith::FillRecord;

int CodeOf(ENorrithLoadError::Kind kind) {
    switch (kind) {
    case ENorrithLoadError::Kind::CannotOpen: return NORRITH_CANNOT_OPEN;
    case ENorrithLoadError::Kind::ReadError: return NORRITH_READ_ERROR;
    case ENorrithLoadError::Kind::TooLarge: return NORRITH_TOO_LARGE;
    case ENorrithLoadError::Kind::OutOfMemory: return NORRITH_NO_MEMORY;
    }
    return NORRITH_READ_ERROR;
}

// Runs `open`, which gives a handle or null for a file that is not a valid
// database, and hands the outcome over the C interface.
template <typename TOpen>
int OpenWith(TOpen open, const char* name, unsigned flags, norrith_db** db, char* message, size_t messageSize) noexcept {
    if (db) *db = nullptr;
    try {
        if (!db || (flags & ~unsigned{NORRITH_UTF8}) != 0) {
            const char* why = !db ? ": no place given for the handle" : ": unknown flags for norrith_open";
            CopyMessage((std::string(name) + why).c_str(), message, messageSize);
            return NORRITH_INVALID;
        }
        std::unique_ptr<norrith_db> handle = open();
        if (!handle) {
            CopyMessage((std::string(name) + " is not a valid QQWry database").c_str(), message, messageSize);
            return NORRITH_INVALID;
        }
        *db = handle.release();
        CopyMessage("", message, messageSize);
        return NORRITH_OK;
    } catch (const ENorrithLoadError& error) {
        CopyMessage(error.what(), message, messageSize);
        return CodeOf(error.kind());
    } catch (const std::bad_alloc&) {
        CopyMessage("Out of memory while expanding memory stream", message, messageSize);
        return NORRITH_NO_MEMORY;
    } catch (...) {
        CopyMessage("Unknown error while loading", message, messageSize);
        return NORRITH_READ_ERROR;
    }
}

bool HasRecord(const norrith_db* db, uint32_t index) {
    return db && index >= 1 && index <= static_cast<uint32_t>(db->Database.RecordCount);
}

}  // namespace

extern "C" {

NORRITH_API int NORRITH_CDECL norrith_open(const char* path, unsigned flags, norrith_db** db, char* message,
                                           size_t message_size) {
    if (!path) path = "";
    return OpenWith([&] { return norrith::OpenFileHandle(path, flags); }, path, flags, db, message, message_size);
}

NORRITH_API int NORRITH_CDECL norrith_open_memory(const void* bytes, size_t size, unsigned flags, norrith_db** db,
                                                  char* message, size_t message_size) {
    return OpenWith([&] { return norrith::OpenMemoryHandle(bytes, size, flags); }, "(memory)", flags, db, message,
                    message_size);
}

NORRITH_API void NORRITH_CDECL norrith_close(norrith_db* db) { delete db; }

NORRITH_API uint32_t NORRITH_CDECL norrith_count(const norrith_db* db) {
    return db ? static_cast<uint32_t>(db->Database.RecordCount) : 0;
}

NORRITH_API bool NORRITH_CDECL norrith_get(const norrith_db* db, uint32_t index, norrith_record* out) {
    if (!HasRecord(db, index) || !out) return false;
    FillRecord(*db, static_cast<int32_t>(index), *out);
    return true;
}

NORRITH_API bool NORRITH_CDECL norrith_lookup(const norrith_db* db, uint32_t address, norrith_record* out) {
    return db && out && norrith::LookupRecord(*db, address, *out);
}

NORRITH_API size_t NORRITH_CDECL norrith_lookup_many(const norrith_db* db, const uint32_t* addresses, size_t count,
                                                     norrith_record* out) {
    if (!db || !addresses || !out) return 0;
    return norrith::LookupRecords(*db, addresses, count, out);
}

NORRITH_API uint32_t NORRITH_CDECL norrith_search(const norrith_db* db, uint32_t start, const char* text,
                                                  unsigned mode, norrith_record* out) {
    if (!db || !text || !out || start > static_cast<uint32_t>(db->Database.RecordCount)) return 0;
    try {
        std::string gbk;
        if (db->Database.Utf8) {
            if (!norrith::EncodeGbk(text, gbk)) return 0;
            text = gbk.c_str();
        }
        const int32_t found = norrith::SearchRecords(db->Database, static_cast<int32_t>(start), text, mode);
        if (found == 0) return 0;
        FillRecord(*db, found, *out);
        return static_cast<uint32_t>(found);
    } catch (...) {
        return 0;  // no memory for the search
    }
}

}  // extern "C"
