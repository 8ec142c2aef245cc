// Norrith: one QQWry IP location database held in memory, and the five
// functions that read it. This header is shared by the library and every
// caller; it needs nothing else from the library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#define NORRITH_CALL __stdcall
#else
#define NORRITH_CALL
#endif

#if defined(_WIN32)
// The module-definition file names the exports and their ordinals.
#if defined(NORRITH_BUILDING)
#define NORRITH_API
#else
#define NORRITH_API __declspec(dllimport)
#endif
#else
#define NORRITH_API __attribute__((visibility("default")))
#endif

extern "C" {

// A record as the library hands it out. Region and Org are NUL-terminated GBK
// texts owned by the library, valid until the next load attempt.
struct TIPInfoRec {
    int32_t Index;     // record number, counted from 1
    uint32_t StartIP;  // first address of the range, first octet most significant
    uint32_t EndIP;    // last address of the range, inclusive
    const char* Region;
    const char* Org;
};

// Flags of the search mode byte of SearchRecord.
enum : uint8_t { smRegion = 1, smOrg = 2, smExact = 4, smIgnoreCase = 8 };

// Loads a database file. True when it passed every check and replaced the
// database held before; false when it is not a valid database, in which case
// the database held before stays. Throws ENorrithLoadError when the file
// cannot be opened or read, or when it is too large.
NORRITH_API bool NORRITH_CALL LoadQQWry(const char* path);

// Number of records of the loaded database, 0 when none was ever loaded.
NORRITH_API int32_t NORRITH_CALL GetIPCount();

// Record number `index` (1-based), or null. A nonzero `quick` skips the texts:
// Region and Org then still hold those of the last record fetched with texts.
// Every non-null result is the same pointer; the next call overwrites it.
NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t index, uint8_t quick);

// The first record whose range holds `address`, given with the first octet in
// its lowest byte (1.2.3.4 is 0x04030201), or null.
NORRITH_API TIPInfoRec* NORRITH_CALL SearchIP(uint32_t address);

// The first record from number `start` on whose Region or Org text contains or
// equals `text` (GBK) as `mode` says, or null.
NORRITH_API TIPInfoRec* NORRITH_CALL SearchRecord(int32_t start, const char* text, uint8_t mode);

}  // extern "C"

// The errors LoadQQWry raises instead of returning. Defined wholly here so a
// caller can catch it without anything exported for it.
class ENorrithLoadError : public std::runtime_error {
public:
    enum class Kind { CannotOpen, OutOfMemory, ReadError, TooLarge };

    ENorrithLoadError(Kind kind, const std::string& message)
        : std::runtime_error(message), FKind(kind) {}

    Kind kind() const noexcept { return FKind; }

private:
    Kind FKind;
};
