/* norrith.h as a C program sees it: compiled as C99 and as C11, warnings as
 * errors. Linked into nothing; the build is the test. */
#include "norrith.h"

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
