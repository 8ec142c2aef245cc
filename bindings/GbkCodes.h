// The GBK code of each character below U+10000, by the library's own rules
// (norrith_utf8), for the language modules to turn a search text into the
// GBK their handles hold: a text then finds what the same text finds on a
// UTF-8 handle.
#pragma once

#include <cstdint>
#include <memory>

namespace bindings {

// The table, 0x10000 entries: lead << 8 | trail, or the byte itself, and 0
// for a character GBK lacks. Throws std::bad_alloc when memory runs out.
std::unique_ptr<uint16_t[]> MakeGbkCodes();

// The table, made once for the process by whichever thread asks first
// (safely from several). When making it throws, the next call tries again.
// Inline: asked on every search by text.
inline const uint16_t* GbkCodes() {
    static const std::unique_ptr<uint16_t[]> codes = MakeGbkCodes();
    return codes.get();
}

}  // namespace bindings
