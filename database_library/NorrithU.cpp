// Placeholder while the reader is written.
#include "norrith.h"
extern "C" {
NORRITH_API bool NORRITH_CALL LoadQQWry(const char*) { return false; }
NORRITH_API int32_t NORRITH_CALL GetIPCount() { return 0; }
NORRITH_API TIPInfoRec* NORRITH_CALL GetIPInfoRec(int32_t, uint8_t) { return nullptr; }
NORRITH_API TIPInfoRec* NORRITH_CALL SearchIP(uint32_t) { return nullptr; }
NORRITH_API TIPInfoRec* NORRITH_CALL SearchRecord(int32_t, const char*, uint8_t) { return nullptr; }
}
