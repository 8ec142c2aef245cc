#include "GbkCodes.h"

#include <norrith.h>

#include <cstddef>

namespace bindings {

// Learnt from norrith_utf8 of every one- and two-byte sequence that it reads
// as one character, rather than from a table of our own, so that the two
// directions cannot disagree.
std::unique_ptr<uint16_t[]> MakeGbkCodes() {
    auto made = std::make_unique<uint16_t[]>(0x10000);
    // The one character of `utf8` (`length` bytes, below U+10000), or 0.
    auto only = [](const unsigned char* utf8, size_t length) -> uint32_t {
        if (length == 2 && (utf8[0] & 0xE0) == 0xC0) return (utf8[0] & 0x1Fu) << 6 | (utf8[1] & 0x3Fu);
        if (length == 3 && (utf8[0] & 0xF0) == 0xE0)
            return (utf8[0] & 0x0Fu) << 12 | (utf8[1] & 0x3Fu) << 6 | (utf8[2] & 0x3Fu);
        return 0;
    };
    unsigned char out[16];
    for (uint32_t b = 1; b < 0x80; ++b) made[b] = static_cast<uint16_t>(b);
    for (uint32_t b = 0x80; b <= 0xFF; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        const uint32_t code = only(out, norrith_utf8(text, reinterpret_cast<char*>(out), sizeof out));
        if (code != 0 && code != 0xFFFD) made[code] = static_cast<uint16_t>(b);
    }
    for (uint32_t lead = 0x81; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
            const char text[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            const uint32_t code = only(out, norrith_utf8(text, reinterpret_cast<char*>(out), sizeof out));
            if (code != 0 && code != 0xFFFD) made[code] = static_cast<uint16_t>(lead << 8 | trail);
        }
    return made;
}

}  // namespace bindings
