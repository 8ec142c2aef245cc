#include "TickCount.h"

#include <chrono>

uint32_t GetTickCount()
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // Keep the low 32 bits: the counter wraps, callers subtract modulo 2^32.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}
