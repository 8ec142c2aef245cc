// The handle functions of norrith.h: a C layer over Handle.h. Nothing
// throws across it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "Handle.h"
#include "image/ImageSource.h"
#include "texts/GbkCodec.h"
#include "texts/RecordTexts.h"

// The version of the project the library is built with, given by the build.
#ifndef NORRITH_VERSION_TEXT
#error "NORRITH_VERSION_TEXT is defined by the build: the project's version"
#endif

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
    // Reached only for a value outside the four named kinds.
    return NORRITH_READ_ERROR;
}

// The errno norrith.h promises after NORRITH_CANNOT_OPEN and
// NORRITH_READ_ERROR, set last, once nothing else can change it; never 0
// then. Windows is left alone: its reasons are no errno.
void KeepSystemReason(int code, int systemError) {
#if !defined(_WIN32)
    // Falls back to EIO, so errno is never 0 after these two codes.
    if (code == NORRITH_CANNOT_OPEN || code == NORRITH_READ_ERROR) errno = systemError != 0 ? systemError : EIO;
#else
    (void)code;
    (void)systemError;
#endif
}

// Runs `open`, which gives a handle or null for a file that is not a valid
// database, and hands the outcome over the C interface.
// `mistake`, when not null, is the caller's mistake that refuses the call.
template <typename TOpen>
int OpenWith(TOpen open, const char* name, unsigned flags, norrith_db** db, char* message, size_t messageSize,
             const char* mistake = nullptr) noexcept {
    // Cleared before anything else, so every failure leaves the caller's pointer null.
    if (db) *db = nullptr;
    try {
        // The checks run in order: the caller's own mistake, then a missing handle place, then any
        // flag bit besides NORRITH_UTF8. Only the first one found is reported.
        if (!mistake && !db) mistake = ": no place given for the handle";
        if (!mistake && (flags & ~unsigned{NORRITH_UTF8}) != 0) mistake = ": unknown flags for norrith_open";
        if (mistake) {
            // For example, a null path gives "norrith_open: no path given".
            CopyMessage((std::string(name) + mistake).c_str(), message, messageSize);
            return NORRITH_BAD_ARGUMENT;
        }
        // Runs inside the try, so load errors and bad_alloc thrown by the opener are caught below.
        std::unique_ptr<norrith_db> handle = open();
        if (!handle) {
            CopyMessage((std::string(name) + " is not a valid QQWry database").c_str(), message, messageSize);
            return NORRITH_INVALID;
        }
        *db = handle.release();
        // Writes an empty message on success, so the buffer never keeps an older error.
        CopyMessage("", message, messageSize);
        return NORRITH_OK;
    } catch (const ENorrithLoadError& error) {
        CopyMessage(error.what(), message, messageSize);
        const int code = CodeOf(error.kind());
        // Only a TLoadFailure carries a system reason. Other load errors pass 0, which gives EIO
        // for the two file codes.
        const auto* failure = dynamic_cast<const norrith::TLoadFailure*>(&error);
        KeepSystemReason(code, failure ? failure->SystemError : 0);
        return code;
    } catch (const std::bad_alloc&) {
        // errno is left alone here, because KeepSystemReason only acts on the two file codes.
        CopyMessage("Out of memory while expanding memory stream", message, messageSize);
        return NORRITH_NO_MEMORY;
    } catch (...) {
        CopyMessage("Unknown error while loading", message, messageSize);
        // An unknown exception is reported as a read error with errno set to EIO.
        KeepSystemReason(NORRITH_READ_ERROR, 0);
        return NORRITH_READ_ERROR;
    }
}

bool HasRecord(const norrith_db* db, uint32_t index) {
    // Indexes are 1-based, so 0 and anything above RecordCount are refused.
    return db && index >= 1 && index <= static_cast<uint32_t>(db->Database.RecordCount);
}

}  // namespace

extern "C" {

NORRITH_API int NORRITH_CDECL norrith_open(const char* path, unsigned flags, norrith_db** db, char* message,
                                           size_t message_size) {
    // A null path is refused as a caller mistake, and "norrith_open" stands in for the name in the
    // message.
    const char* mistake = path ? nullptr : ": no path given";
    return OpenWith([&] { return norrith::OpenFileHandle(path, flags); }, path ? path : "norrith_open", flags, db,
                    message, message_size, mistake);
}

NORRITH_API int NORRITH_CDECL norrith_open_memory(const void* bytes, size_t size, unsigned flags, norrith_db** db,
                                                  char* message, size_t message_size) {
    // Null bytes are a mistake only when size is above 0; null with size 0 goes on to the open.
    const char* mistake = !bytes && size > 0 ? ": no bytes given" : nullptr;
    return OpenWith([&] { return norrith::OpenMemoryHandle(bytes, size, flags); }, "(memory)", flags, db, message,
                    message_size, mistake);
}

// Deleting null does nothing, so closing a null handle is allowed.
NORRITH_API void NORRITH_CDECL norrith_close(norrith_db* db) { delete db; }

NORRITH_API uint32_t NORRITH_CDECL norrith_count(const norrith_db* db) {
    // A null handle counts as 0 records.
    return db ? static_cast<uint32_t>(db->Database.RecordCount) : 0;
}

NORRITH_API bool NORRITH_CDECL norrith_get(const norrith_db* db, uint32_t index, norrith_record* out) {
    // Refuses without touching out when the index is out of range or a pointer is null.
    if (!HasRecord(db, index) || !out) return false;
    FillRecord(*db, static_cast<int32_t>(index), *out);
    return true;
}

NORRITH_API bool NORRITH_CDECL norrith_lookup(const norrith_db* db, uint32_t address, norrith_record* out) {
    // Two tests, not one of both: what compilers make of `db && out` costs
    // a lookup a few instructions more.
    if (!db) return false;
    if (!out) return false;
    // Both pointers are checked above, so LookupRecord can dereference them.
    return norrith::LookupRecord(*db, address, *out);
}

NORRITH_API size_t NORRITH_CDECL norrith_lookup_many(const norrith_db* db, const uint32_t* addresses, size_t count,
                                                     norrith_record* out) {
    // Any null argument gives 0 found and writes nothing.
    if (!db || !addresses || !out) return 0;
    return norrith::LookupRecords(*db, addresses, count, out);
}

NORRITH_API uint32_t NORRITH_CDECL norrith_search(const norrith_db* db, uint32_t start, const char* text,
                                                  unsigned mode, norrith_record* out) {
    // A start equal to RecordCount is let through, while a greater one gives 0, the same result as
    // no match.
    if (!db || !text || !out || start > static_cast<uint32_t>(db->Database.RecordCount)) return 0;
    try {
        std::string gbk;
        // A UTF-8 handle takes UTF-8 text, but the search matches GBK texts, so the text is
        // converted first. A failed conversion gives 0, and `gbk` must live until the search ends,
        // because `text` points into it.
        if (db->Utf8) {
            if (!norrith::EncodeGbk(text, gbk)) return 0;
            text = gbk.c_str();
        }
        const int32_t found = norrith::SearchHandle(*db, static_cast<int32_t>(start), text, mode);
        if (found == 0) return 0;
        // The record's texts are in the handle's encoding, not the GBK used to match.
        FillRecord(*db, found, *out);
        return static_cast<uint32_t>(found);
    } catch (...) {
        // Every exception gives 0, so a failed search looks like no match.
        return 0;  // no memory for the search
    }
}

// Each message is a string literal, which the caller must not free.
NORRITH_API const char* NORRITH_CDECL norrith_strerror(int status) {
    switch (status) {
    case NORRITH_OK: return "Success";
    case NORRITH_INVALID: return "Not a valid QQWry database";
    case NORRITH_CANNOT_OPEN: return "Cannot open the file";
    case NORRITH_READ_ERROR: return "Cannot read the whole file";
    case NORRITH_TOO_LARGE: return "Database too large";
    case NORRITH_NO_MEMORY: return "Out of memory";
    case NORRITH_BAD_ARGUMENT: return "Bad argument";
    default: return "Unknown status";
    }
}

NORRITH_API const char* NORRITH_CDECL norrith_version(void) { return NORRITH_VERSION_TEXT; }

NORRITH_API size_t NORRITH_CDECL norrith_utf8(const char* text, char* out, size_t size) {
    // A null text is read as empty, and a null out forces size 0.
    return norrith::GbkToUtf8(text ? text : "", out, out ? size : 0);
}

}  // extern "C"
