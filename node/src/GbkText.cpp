#include "GbkText.h"

#include <norrith.h>

#include <cstdint>
#include <memory>

namespace nodenorrith {
namespace {

// GBK code of each character below 0x10000 (lead << 8 | trail, or the byte
// itself), 0 for none: learnt from norrith_utf8 of every one- and two-byte
// sequence that it reads as one character, so that a search text finds what
// the same text finds on a UTF-8 handle. Made once for the process, by
// whichever thread (main or worker) searches with a string first.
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

const uint16_t* GbkCodes() {
    static const std::unique_ptr<uint16_t[]> codes = MakeGbkCodes();
    return codes.get();
}

}  // namespace

Napi::String StringFromGbk(Napi::Env env, const char* gbk) {
    // Most texts are short: converted on the stack, the rest in a block of their size.
    char small[256];
    const size_t length = norrith_utf8(gbk, small, sizeof small);
    if (length < sizeof small) return Napi::String::New(env, small, length);
    std::string large(length + 1, '\0');
    norrith_utf8(gbk, large.data(), large.size());
    return Napi::String::New(env, large.data(), length);
}

bool GbkFromUtf16(const std::u16string& text, std::string& gbk) {
    const uint16_t* codes = GbkCodes();
    gbk.clear();
    for (const char16_t unit : text) {
        // A surrogate is half of a character above U+FFFF, which GBK lacks.
        const uint16_t bytes = unit >= 0xD800 && unit <= 0xDFFF ? 0 : codes[unit];
        if (bytes == 0) return false;
        if (bytes >= 0x100) gbk.push_back(static_cast<char>(bytes >> 8));
        gbk.push_back(static_cast<char>(bytes & 0xFF));
    }
    return true;
}

}  // namespace nodenorrith
