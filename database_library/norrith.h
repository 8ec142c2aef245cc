/* Norrith: QQWry IP location databases held in memory, and the functions
 * that read them. This header is shared by the library and every caller. It
 * is C (C99 or later), which C++ includes as it is, and needs nothing else
 * from the library.
 *
 * Two interfaces answer the same questions with the same code:
 *
 * - Handles (norrith_open and the functions after it), for new code: any
 *   number of open databases, each a norrith_db that never changes once
 *   open. Any number of threads may call any of these functions on one
 *   handle at the same time. Results are the caller's own structs, pointing
 *   into texts that the handle keeps until norrith_close. Texts come in GBK,
 *   as in the file, or in UTF-8 for a handle opened with NORRITH_UTF8.
 *   Nothing throws.
 *
 * - The six functions of the original DLL (LoadQQWry to TryLoadQQWry, at the
 *   end), the compatibility layer for callers written against it: one
 *   database per process, loaded over one handle the library keeps, one
 *   record the library owns, no two calls at once.
 */
#ifndef NORRITH_H
#define NORRITH_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define NORRITH_CALL __stdcall
#define NORRITH_CDECL __cdecl
#else
#define NORRITH_CALL
#define NORRITH_CDECL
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

/* ------------------------------------------------------------------------
 * Handles
 *
 * An open database. It never changes once open: every function below reads
 * it only, and any number of threads may call them on the same handle, or on
 * different handles, at the same time. What a handle prepares lazily for
 * speed (lookup tables, where long texts end, search memories) it prepares
 * safely for that.
 *
 * Reloading a database that threads are reading: open the new file, swap
 * the pointer the threads take their handle from, and close the old handle
 * once no thread uses it any more:
 *
 *     norrith_db* fresh;
 *     char message[256];
 *     if (norrith_open(path, NORRITH_UTF8, &fresh, message, sizeof message) != NORRITH_OK) {
 *         fprintf(stderr, "%s\n", message);    // the current handle stays
 *     } else {
 *         norrith_db* old = atomic_exchange(&current, fresh);
 *         wait_until_no_thread_uses(old);      // the caller's own scheme
 *         norrith_close(old);
 *     }
 */
typedef struct norrith_db norrith_db;

/* A record as a handle hands it out. Region and org are NUL-terminated, in
 * the handle's encoding, and stay valid until norrith_close of the handle.
 *
 * Part of the ABI of libnorrith.so.1 (SOVERSION 1): callers allocate it and
 * the library fills it, so its fields are never added to, removed or
 * reordered without a new SOVERSION. */
typedef struct norrith_record {
    uint32_t index;      /* record number, from 1; 0 in a batch result where no record holds the address */
    uint32_t first;      /* first address of the record's range: 1.2.3.4 is 0x01020304 */
    uint32_t last;       /* last address, inclusive */
    const char* region;
    const char* org;
} norrith_record;

/* Flags of norrith_open: the encoding of every text a handle takes and gives. */
enum {
    NORRITH_GBK = 0,  /* as in the file */
    NORRITH_UTF8 = 1  /* converted from GBK; a byte that begins no GBK character reads as U+FFFD */
};

/* Flags of the `mode` of norrith_search: the same values as the smRegion,
 * smOrg, smExact and smIgnoreCase of SearchRecord. */
enum {
    NORRITH_SEARCH_REGION = 1,      /* test the region text */
    NORRITH_SEARCH_ORG = 2,         /* test the org text */
    NORRITH_SEARCH_EXACT = 4,       /* the whole text equals the search text; without it, contains it */
    NORRITH_SEARCH_IGNORE_CASE = 8  /* a..z match A..Z */
};

/* What the open functions return; norrith_strerror gives a text for each.
 *
 * After NORRITH_CANNOT_OPEN and NORRITH_READ_ERROR, errno holds why, and is
 * never 0 then: the errno of the system call that failed (ENOENT, EACCES,
 * EIO, ...); EISDIR for a folder, EINVAL for anything else that is not a
 * regular file (a FIFO, a device); EIO for a file that ended before the size
 * the system gave for it. After any other code errno says nothing. On
 * Windows the functions leave errno alone. */
enum {
    NORRITH_OK = 0,
    NORRITH_INVALID = 1,      /* not a valid database: a header or index rule is broken */
    NORRITH_CANNOT_OPEN = 2,  /* no such file, no right to read it, not a regular file */
    NORRITH_READ_ERROR = 3,   /* the file could not be read whole */
    NORRITH_TOO_LARGE = 4,    /* 2 GiB or more; or, for NORRITH_UTF8, texts that would take more than
                                 four times the file in UTF-8, which only a file whose records start
                                 inside the characters of other texts comes near */
    NORRITH_NO_MEMORY = 5,    /* the memory to hold it could not be had */
    NORRITH_BAD_ARGUMENT = 6  /* the caller's mistake: a null path, bytes or handle pointer, an unknown flag */
};

/* Opens the database file at `path` with the checks of LoadQQWry. Returns
 * NORRITH_OK and sets *db to the new handle, or returns one of the other
 * codes and sets *db to null (when db is not null). When `message` is not
 * null and `message_size` is above 0, `message` always receives a
 * NUL-terminated text, cut to fit: the empty text on success; for
 * NORRITH_INVALID a sentence that names the file and says it is not a valid
 * database; else what went wrong ("Cannot open file PATH", "Stream read
 * error", ...). A null `path` or `db`, or a flag other than NORRITH_UTF8, is
 * NORRITH_BAD_ARGUMENT. Never throws. */
NORRITH_API int NORRITH_CDECL norrith_open(const char* path, unsigned flags, norrith_db** db, char* message,
                                           size_t message_size);

/* As norrith_open, from `size` bytes in memory, which are copied: the caller
 * may free them as soon as this returns. Messages name the file "(memory)".
 * Null `bytes` with a `size` above 0 is NORRITH_BAD_ARGUMENT. */
NORRITH_API int NORRITH_CDECL norrith_open_memory(const void* bytes, size_t size, unsigned flags, norrith_db** db,
                                                  char* message, size_t message_size);

/* Frees the handle and every text it gave. Null is fine. No other call on the
 * handle may run or follow. */
NORRITH_API void NORRITH_CDECL norrith_close(norrith_db* db);

/* Number of records; 0 for null. */
NORRITH_API uint32_t NORRITH_CDECL norrith_count(const norrith_db* db);

/* Record `index` (1 to norrith_count) into *out, as GetIPInfoRec(index, 0);
 * false, with *out untouched, for any other number or a null handle. */
NORRITH_API bool NORRITH_CDECL norrith_get(const norrith_db* db, uint32_t index, norrith_record* out);

/* The first record in index order whose range holds `address` (first octet
 * most significant: 1.2.3.4 is 0x01020304), as SearchIP of the same address
 * with its octets in the other order. False, with *out untouched, when no
 * record holds it. */
NORRITH_API bool NORRITH_CDECL norrith_lookup(const norrith_db* db, uint32_t address, norrith_record* out);

/* norrith_lookup of each of `count` addresses into out[0..count-1], with
 * index 0 (and first, last 0, texts empty) where no record holds one.
 * Returns how many were found. The answers are those of norrith_lookup one by
 * one; the library may overlap its memory reads. */
NORRITH_API size_t NORRITH_CDECL norrith_lookup_many(const norrith_db* db, const uint32_t* addresses, size_t count,
                                                     norrith_record* out);

/* The first record from number `start` on whose text matches `text`, as
 * SearchRecord with the same mode flags (NORRITH_SEARCH_REGION, _ORG, _EXACT,
 * _IGNORE_CASE). A start of 0 searches from record 1. Returns the record's
 * number and fills *out, or returns 0, with *out untouched, when none
 * matches. `text` is in the handle's encoding: a UTF-8 handle finds exactly
 * the records that a GBK handle finds for the same text in GBK, and nothing
 * for a text that is not valid UTF-8 or has a character GBK lacks. */
NORRITH_API uint32_t NORRITH_CDECL norrith_search(const norrith_db* db, uint32_t start, const char* text,
                                                  unsigned mode, norrith_record* out);

/* A short English text for a code of the open functions ("Not a valid QQWry
 * database", ...), and "Unknown status" for any other number. The texts are
 * constant: never free them. */
NORRITH_API const char* NORRITH_CDECL norrith_strerror(int status);

/* The library's version, "MAJOR.MINOR.PATCH", a constant text. */
NORRITH_API const char* NORRITH_CDECL norrith_version(void);

/* Converts the GBK text `text` to UTF-8 by the rules of a NORRITH_UTF8 handle:
 * for callers that open GBK handles, the fastest to open, and convert only
 * the texts they show. Works as snprintf: writes at most `size` bytes to
 * `out`, whole characters only, NUL-terminated when `size` is above 0, and
 * returns the length the whole text needs, without the NUL. The text was
 * written whole when the result is below `size`. A null `text` is the empty
 * text; a null `out` writes nothing. Needs no handle; safe from any thread. */
NORRITH_API size_t NORRITH_CDECL norrith_utf8(const char* text, char* out, size_t size);


/* ------------------------------------------------------------------------
 * The six functions of the original DLL
 *
 * The compatibility layer for callers written against the original DLL,
 * answered by the same code as the handles.
 *
 * - One database per process. The library keeps one database, one record
 *   and one search memory for the whole process; a load replaces the
 *   database for every caller in the process.
 *
 * - Not thread-safe. No two calls may run at the same time, from any two
 *   threads: every call may rewrite the shared record. A load during a
 *   search frees the memory the search is reading. A caller with several
 *   threads serialises its calls itself, or uses handles.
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
 *
 * - Addresses have their first octet in their lowest byte: 1.2.3.4 is
 *   0x04030201, network byte order read as a little-endian number.
 */

/* A record as the six functions hand it out; see "Lifetimes" above. */
typedef struct TIPInfoRec {
    int32_t Index;     /* record number, counted from 1 */
    uint32_t StartIP;  /* first address of the range, first octet most significant */
    uint32_t EndIP;    /* last address of the range, inclusive */
    const char* Region;
    const char* Org;
} TIPInfoRec;

/* Flags of the search mode byte of SearchRecord. */
enum {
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
 * In C++ it throws ENorrithLoadError (declared in NorrithLoadError.h) when
 * the file cannot be opened or read, when it is too large (2 GiB or more) or
 * when memory runs out; the database held before stays then too. C and other
 * callers that cannot catch a C++ exception use TryLoadQQWry instead. */
NORRITH_API bool NORRITH_CALL LoadQQWry(const char* path);

/* Number of records of the loaded database, 0 when none was ever loaded. */
NORRITH_API int32_t NORRITH_CALL GetIPCount(void);

/* Record number `index` (1 to GetIPCount()), or null for any other number or
 * with no database loaded. A nonzero `quick` skips the texts: Region and Org
 * then still hold those of the last record fetched with texts, unless
 * `index` is that very record, which is returned whole. */
NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t index, uint8_t quick);

/* The record whose range holds `address` (first octet in the lowest byte),
 * with its texts, or null. */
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
} /* extern "C" */
#endif

#endif /* NORRITH_H */
