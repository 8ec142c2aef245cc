#include "GbkText.h"

#include <memory>
#include <new>

namespace pynorrith {
namespace {

// GBK code of each character below 0x10000 (lead << 8 | trail, or the byte
// itself), 0 for none: learnt from norrith_utf8 of every one- and two-byte
// sequence that it reads as one character, so that a search text finds what
// the same text finds on a UTF-8 handle. Made at the first search with a
// str, with the GIL held.
const uint16_t* GbkCodes() {
    static std::unique_ptr<uint16_t[]> codes;
    if (codes) return codes.get();
    std::unique_ptr<uint16_t[]> made(new (std::nothrow) uint16_t[0x10000]());
    if (!made) return nullptr;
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
    codes = std::move(made);
    return codes.get();
}

}  // namespace

PyObject* StrFromGbk(const char* gbk) {
    // Most texts are short: converted on the stack, the rest in a block of their size.
    char small[256];
    const size_t length = norrith_utf8(gbk, small, sizeof small);
    if (length < sizeof small) return PyUnicode_DecodeUTF8(small, static_cast<Py_ssize_t>(length), "strict");
    std::unique_ptr<char[]> large(new (std::nothrow) char[length + 1]);
    if (!large) return PyErr_NoMemory();
    norrith_utf8(gbk, large.get(), length + 1);
    return PyUnicode_DecodeUTF8(large.get(), static_cast<Py_ssize_t>(length), "strict");
}

bool GbkFromStr(PyObject* text, std::string& gbk) {
    const uint16_t* codes = GbkCodes();
    if (!codes) {
        PyErr_NoMemory();
        return false;
    }
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    gbk.clear();
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 code = PyUnicode_READ(kind, data, i);
        const uint16_t bytes = code < 0x10000 ? codes[code] : 0;
        if (bytes == 0) return false;
        if (bytes >= 0x100) gbk.push_back(static_cast<char>(bytes >> 8));
        gbk.push_back(static_cast<char>(bytes & 0xFF));
    }
    return true;
}

}  // namespace pynorrith
