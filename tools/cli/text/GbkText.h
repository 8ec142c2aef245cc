// Conversion between UTF-8 and GBK (code page 936), the encoding of every
// text inside a database, for the texts the tool converts itself. GBK is
// read with the library's own decoder, so a text reads here exactly as a
// UTF-8 handle gives it; the texts of make's lines are written with iconv,
// one converter per object, opened when first needed: keep one object
// around instead of making one per text. Loading iconv's GBK module is a
// good part of what a one-address lookup costs, and reading texts needs
// none.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace cli {

class GbkText {
public:
    GbkText();
    ~GbkText();
    GbkText(const GbkText&) = delete;
    GbkText& operator=(const GbkText&) = delete;

    // The GBK bytes of a UTF-8 text, or nothing when the text is not valid
    // UTF-8 or holds a character GBK has no code for.
    std::optional<std::string> ToGbk(std::string_view utf8);

    // The UTF-8 form of GBK bytes, or nothing when they are not valid GBK.
    static std::optional<std::string> ToUtf8(std::string_view gbk);

    // True when `gbk` is a valid GBK byte string.
    static bool IsValidGbk(std::string_view gbk) { return ToUtf8(gbk).has_value(); }

private:
    iconv_t FToGbk;
};

// Appends the UTF-8 form of a GBK text ended by 0x00 as a UTF-8 handle gives
// it: each byte that begins no GBK character becomes U+FFFD.
void AppendGbkAsUtf8(std::string& out, const char* gbk);

// A UTF-8 search text in GBK, as a UTF-8 handle encodes the texts it is
// asked to search for; nothing when it is not UTF-8 or GBK lacks one of
// its characters, where such a handle would find nothing.
std::optional<std::string> SearchTextToGbk(const std::string& utf8);

}  // namespace cli
