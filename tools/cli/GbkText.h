// Conversion between UTF-8 and GBK (code page 936), the encoding of every
// text inside a database. Built on iconv; one converter pair per object, so
// keep one object around instead of making one per text. Each converter is
// opened when first needed: opening one loads iconv's GBK module, a good
// part of what a one-address lookup costs, and ASCII texts need neither.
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
    std::optional<std::string> ToUtf8(std::string_view gbk);

    // The UTF-8 form of GBK bytes for display: every byte that does not begin
    // a valid character becomes U+FFFD.
    std::string ToUtf8Replacing(std::string_view gbk);

    // True when `gbk` is a valid GBK byte string.
    bool IsValidGbk(std::string_view gbk) { return ToUtf8(gbk).has_value(); }

private:
    static std::optional<std::string> Convert(iconv_t& converter, const char* to, const char* from, std::string_view in);

    iconv_t FToGbk;
    iconv_t FToUtf8;
};

}  // namespace cli
