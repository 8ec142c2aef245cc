#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point, from a steady clock. The value
// wraps at 2^32 like the Windows counter, so elapsed times are computed as
// unsigned differences (now - then), which stay right across the wrap.
uint32_t GetTickCount();
