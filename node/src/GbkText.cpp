#include "GbkText.h"

#include <norrith.h>

#include <cstdint>
#include <string>

#include "GbkCodes.h"

namespace nodenorrith {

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
    // Made by whichever thread (main or worker) searches with a string first.
    const uint16_t* codes = bindings::GbkCodes();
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
