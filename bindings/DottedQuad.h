// The dotted-quad parser of the language modules (Python, Node.js): the
// forms an address comes in differ there, the rule for its text does not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bindings {

// Four decimal octets without leading zeros: "010" would be octal to
// inet_aton and decimal to others, so it is refused. Each octet is read as
// its next three characters at once, without a branch on where it ends: the
// octets of random addresses end after one, two or three digits in no
// pattern, and a loop digit by digit mispredicts that once an octet. `c`
// holds the `size` characters of the text and zeros past them (neither
// digit nor dot), 16 bytes or more, which covers every read. Inline: it is
// on every lookup by text.
inline bool ParseDottedQuad(const unsigned char* c, size_t size, uint32_t& address) {
    if (size < 7 || size > 15) return false;
    unsigned at = 0;
    uint32_t value = 0;
    unsigned bad = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned d0 = c[at] - unsigned{'0'};
        const unsigned d1 = c[at + 1] - unsigned{'0'};
        const unsigned d2 = c[at + 2] - unsigned{'0'};
        const unsigned one = d0 < 10;
        const unsigned two = one & (d1 < 10);
        const unsigned three = two & (d2 < 10);
        const unsigned octet =
            three * (d0 * 100 + d1 * 10 + d2) + (two & !three) * (d0 * 10 + d1) + (one & !two) * d0;
        bad |= !one | (octet > 255) | (two & (d0 == 0));
        const unsigned end = at + one + two + three;
        bad |= k < 3 ? c[end] != '.' : end != static_cast<unsigned>(size);
        value = (value << 8) | (octet & 255u);
        at = end + 1;
    }
    if (bad) return false;
    address = value;
    return true;
}

}  // namespace bindings
