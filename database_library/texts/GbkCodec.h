// GBK as glibc's iconv reads it (code page 936, with the euro sign at 0x80),
// from a table made once from iconv: the library needs no iconv of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norrith {

// The character at `p` in a text ended by 0x00, and its length in bytes. A
// byte below 0x80 is itself; a lead byte and a trail byte the table maps are
// one character; a lone byte the table maps is that character; any other
// byte is U+FFFD, and the text goes on at the next byte.
uint32_t DecodeGbkChar(const uint8_t* p, size_t& length);

// The UTF-8 bytes of `code` (below 0x10000) at `out`, and how many.
size_t PutUtf8(uint32_t code, char* out);

// The GBK text `text`, ended by 0x00, in UTF-8 at `out`, the characters read
// as DecodeGbkChar reads them: as many whole characters as fit in `size` - 1
// bytes, then a 0x00. Writes nothing when `size` is 0. Returns the length the
// whole text takes in UTF-8, without its 0x00. Every UTF-8 text a handle
// gives is made here.
size_t GbkToUtf8(const char* text, char* out, size_t size);

// The GBK bytes of a UTF-8 text into `gbk`; false when the text is not valid
// UTF-8 or holds a character GBK has no code for.
bool EncodeGbk(const char* utf8, std::string& gbk);

// True when the `length` bytes at `text` are well-formed UTF-8 by the rule
// that EncodeGbk reads with; a 0x00 among them is a character like any other.
bool IsValidUtf8(const char* text, size_t length);

}  // namespace norrith
