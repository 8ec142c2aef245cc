/* norrith.h as a C program sees it: compiled as C99 and as C11, warnings as
 * errors. Linked into nothing; the build is the test. */
#include "norrith.h"

/* Every value computed below feeds the return value, so no result goes unused when warnings are
   errors; bool, int32_t, uint32_t and size_t come from norrith.h alone, since it is the only
   header included. */
int NorrithHeaderInC(const char* path);

int NorrithHeaderInC(const char* path) {
    char message[128];
    const int32_t loaded = TryLoadQQWry(path, message, (int32_t)sizeof message);
    const TIPInfoRec* record = GetIPInfoRec(1, 0);
    const bool valid = LoadQQWry(path);
    record = SearchIP(0x04030201u);
    record = SearchRecord(1, "X", smRegion | smIgnoreCase);
    return loaded + GetIPCount() + (record != 0) + valid;
}

int NorrithHandlesInC(const char* path);

int NorrithHandlesInC(const char* path) {
    char message[128];
    norrith_db* db = NULL;
    norrith_record record;
    uint32_t addresses[2] = {0x01020304u, 0x7F000001u};
    norrith_record found[2];
    int code = norrith_open(path, NORRITH_UTF8, &db, message, sizeof message);
    if (code != NORRITH_OK) return code;
    /* The && means norrith_lookup runs only when norrith_get reports a record. */
    const bool got = norrith_get(db, 1, &record) && norrith_lookup(db, addresses[0], &record);
    const size_t held = norrith_lookup_many(db, addresses, 2, found);
    const uint32_t match = norrith_search(db, 0, "X", NORRITH_SEARCH_REGION | NORRITH_SEARCH_IGNORE_CASE, &record);
    norrith_close(db);
    /* The message buffer serves only as bytes to open in memory; the returned code is still folded
       into the result. */
    code = norrith_open_memory(message, sizeof message, NORRITH_GBK, &db, NULL, 0);
    const size_t converted = norrith_utf8("\xB1\xB1", message, sizeof message);
    /* norrith_strerror and norrith_version are used only through their first character, as char. */
    if (code == NORRITH_BAD_ARGUMENT) return (int)*norrith_strerror(code);
    return (int)(got + held + match + norrith_count(db) + converted) + code + (int)*norrith_version();
}
