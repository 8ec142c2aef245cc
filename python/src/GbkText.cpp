/*
 * Converts texts between the handle's GBK and Python str: StrFromGbk decodes through norrith_utf8,
 * and GbkFromStr encodes a str one character at a time with the code table from GbkCodes.
 */
#include "GbkText.h"

#include <memory>
#include <new>

#include "GbkCodes.h"

namespace pynorrith {

PyObject* StrFromGbk(const char* gbk) {
    // Most texts are short: converted on the stack, the rest in a block of their size.
    char small[256];
    // norrith_utf8 returns the full UTF-8 length even when the buffer is short, so a 300-byte
    // result is at least 256 and is converted a second time into a block of 301.
    const size_t length = norrith_utf8(gbk, small, sizeof small);
    if (length < sizeof small) return PyUnicode_DecodeUTF8(small, static_cast<Py_ssize_t>(length), "strict");
    std::unique_ptr<char[]> large(new (std::nothrow) char[length + 1]);
    if (!large) return PyErr_NoMemory();
    norrith_utf8(gbk, large.get(), length + 1);
    return PyUnicode_DecodeUTF8(large.get(), static_cast<Py_ssize_t>(length), "strict");
}

bool GbkFromStr(PyObject* text, std::string& gbk) {
    // Made at the first search with a str.
    const uint16_t* codes = nullptr;
    try {
        codes = bindings::GbkCodes();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return false;
    }
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    gbk.clear();
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 code = PyUnicode_READ(kind, data, i);
        // An entry of 0, or any code point above 0xFFFF, means GBK lacks the character; an entry
        // of 0x1234 gives the bytes 0x12 then 0x34.
        const uint16_t bytes = code < 0x10000 ? codes[code] : 0;
        if (bytes == 0) return false;
        if (bytes >= 0x100) gbk.push_back(static_cast<char>(bytes >> 8));
        gbk.push_back(static_cast<char>(bytes & 0xFF));
    }
    return true;
}

}  // namespace pynorrith
