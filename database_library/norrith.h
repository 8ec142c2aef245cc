/* Norrith: one QQWry IP location database held in memory, and the functions
 * that read it. This header is shared by the library and every caller, in
 * C (C99 or later) and in C++; it needs nothing else from the library.
 *
 * What a caller may rely on:
 *
 * - One database per process. The library keeps one database, one record
 *   and one search memory for the whole process; a load replaces the
 *   database for every caller in the process.
 *
 * - Not thread-safe. No two calls may run at the same time, from any two
 *   threads: the library takes no locks, and every call may rewrite the
 *   shared record. A load during a search frees the memory the search is
 *   reading. A caller with several threads serialises its calls itself.
 *
 * - Lifetimes. Every function that returns a record returns a pointer to the
 *   library's one shared TIPInfoRec, or null. The next call of GetIPInfoRec,
 *   SearchIP, SearchRecord, LoadQQWry or TryLoadQQWry may overwrite it: copy
 *   the fields you need first. Region and Org point at NUL-terminated GBK
 *   texts inside the loaded file (or at a constant empty text); they stay
 *   valid until the next load attempt (LoadQQWry or TryLoadQQWry, whatever
 *   its outcome) or until the library is unloaded. Never free or change
 *   anything the library returns.
 *
 * - Texts crossing the interface are NUL-terminated byte strings read only
 *   during the call: paths in the system's encoding, search texts and
 *   database texts in GBK. Nothing is converted.
 */
#ifndef NORRITH_H
#define NORRITH_H

#ifdef __cplusplus
#include <cstdint>
#include <stdexcept>
#include <string>
#else
#include <stdbool.h>
#include <stdint.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define NORRITH_CALL __stdcall
#else
#define NORRITH_CALL
#endif

#if defined(_WIN32)
/* The module-definition file names the exports and their ordinals. */
#if defined(NORRITH_BUILDING)
#define NORRITH_API
#else
#define NORRITH_API __declspec(dllimport)
#endif
#else
#define NORRITH_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A record as the library hands it out; see "Lifetimes" above. */
typedef struct TIPInfoRec {
    int32_t Index;     /* record number, counted from 1 */
    uint32_t StartIP;  /* first address of the range, first octet most significant */
    uint32_t EndIP;    /* last address of the range, inclusive */
    const char* Region;
    const char* Org;
} TIPInfoRec;

/* Flags of the search mode byte of SearchRecord. */
#ifdef __cplusplus
enum : uint8_t {
#else
enum {
#endif
    smRegion = 1,     /* test the Region text */
    smOrg = 2,        /* test the Org text */
    smExact = 4,      /* the whole text equals the search text; without it, contains it */
    smIgnoreCase = 8  /* a..z match A..Z */
};

/* Loads the database file at `path`, replacing the one held before.
 * Returns true when the file passed every check and is now the database;
 * false when it is not a valid database, in which case the database held
 * before stays and still answers every call. A null path is taken as the
 * empty path, which cannot be opened.
 * In C++ it throws ENorrithLoadError (below) when the file cannot be opened
 * or read, when it is too large (2 GiB or more) or when memory runs out; the
 * database held before stays then too. C and other callers that cannot catch
 * a C++ exception use TryLoadQQWry instead. */
NORRITH_API bool NORRITH_CALL LoadQQWry(const char* path);

/* Number of records of the loaded database, 0 when none was ever loaded. */
NORRITH_API int32_t NORRITH_CALL GetIPCount(void);

/* Record number `index` (1 to GetIPCount()), or null for any other number or
 * with no database loaded. A nonzero `quick` skips the texts: Region and Org
 * then still hold those of the last record fetched with texts, unless
 * `index` is that very record, which is returned whole. */
NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t index, uint8_t quick);

/* The record whose range holds `address`, with its texts, or null. The
 * address has its first octet in its lowest byte (1.2.3.4 is 0x04030201),
 * which is network byte order read as a little-endian number. */
NORRITH_API TIPInfoRec* NORRITH_CALL SearchIP(uint32_t address);

/* The first record from number `start` on whose text matches `text`, with
 * its texts, or null when none does. A start below 1 searches from record 1;
 * a start past the last record, a null or empty text, or no database loaded
 * give null.
 * `mode` picks the test, by its flags:
 *   smRegion or smOrg   the text tested; both: the Region, then the Org of
 *                       the same record when the Region does not match
 *   smExact             the text equals `text`; without it, contains it
 *   smIgnoreCase        ASCII letters match in either case
 * Any mode with neither smRegion nor smOrg, or with a bit above smIgnoreCase
 * (16 or more), matches nothing. Texts are compared as GBK: a match starts
 * and ends on whole characters, and case folding touches only the one-byte
 * letters a..z, never a byte inside a two-byte character. */
NORRITH_API TIPInfoRec* NORRITH_CALL SearchRecord(int32_t start, const char* text, uint8_t mode);

/* LoadQQWry for callers that cannot catch a C++ exception (C, Python ctypes
 * and other foreign-function interfaces). Never throws. Returns:
 *    1  the file is loaded;
 *    0  the file is not a valid database; the database held before stays;
 *   -1  the file could not be loaded (cannot open, read error, too large,
 *       out of memory); the database held before stays. The error's message
 *       is copied into `message`.
 * When `message` is not null and `messageSize` is above 0, `message` always
 * receives a NUL-terminated text: the error's message for -1, cut to
 * messageSize - 1 bytes when longer, and the empty text for 1 and 0. A null
 * `message` or a `messageSize` of 0 or less writes nothing. A null path
 * behaves as in LoadQQWry. */
NORRITH_API int32_t NORRITH_CALL TryLoadQQWry(const char* path, char* message, int32_t messageSize);

#ifdef __cplusplus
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
#endif

#endif /* NORRITH_H */
