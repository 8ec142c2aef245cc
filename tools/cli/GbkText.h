// Conversion between UTF-8 and GBK (code page 936), the encoding of every
// text inside a database. GBK is read with a table made from iconv when the
// tool is built, and written with iconv; one converter per object, opened
// when first needed, so keep one object around instead of making one per
// text. Loading iconv's GBK module is a good part of what a one-address
// lookup costs, and reading texts needs none.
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
    iconv_t FToGbk;
};

}  // namespace cli
