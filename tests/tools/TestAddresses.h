// Addresses written the way the tests read them.
#pragma once

#include <cstdint>

namespace tooltest {

// a.b.c.d as a number, first octet most significant.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

}  // namespace tooltest
