#include "GbkText.h"

#include <cerrno>
#include <stdexcept>

namespace cli {
namespace {

// glibc's CP936 is GBK with the euro sign at 0x80, as Windows has it.
constexpr const char* kGbk = "CP936";

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// Both encodings keep ASCII as it is.
bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

GbkText::GbkText() : FToGbk(kNotOpen), FToUtf8(kNotOpen) {}

GbkText::~GbkText() {
    if (FToGbk != kNotOpen) iconv_close(FToGbk);
    if (FToUtf8 != kNotOpen) iconv_close(FToUtf8);
}

std::optional<std::string> GbkText::ToGbk(std::string_view utf8) { return Convert(FToGbk, kGbk, "UTF-8", utf8); }

std::optional<std::string> GbkText::ToUtf8(std::string_view gbk) { return Convert(FToUtf8, "UTF-8", kGbk, gbk); }

std::string GbkText::ToUtf8Replacing(std::string_view gbk) {
    if (auto whole = ToUtf8(gbk)) return *whole;
    // Slow path for broken texts only: a character is one byte below 0x80 or
    // two bytes; try the longest first.
    std::string out;
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t width = static_cast<unsigned char>(gbk[i]) < 0x80 ? 1 : 2;
        if (i + width <= gbk.size()) {
            if (auto one = ToUtf8(gbk.substr(i, width))) {
                out += *one;
                i += width;
                continue;
            }
        }
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
    }
    return out;
}

std::optional<std::string> GbkText::Convert(iconv_t& converter, const char* to, const char* from, std::string_view in) {
    if (IsAscii(in)) return std::string(in);
    if (converter == kNotOpen) {
        converter = iconv_open(to, from);
        if (converter == kNotOpen) throw std::runtime_error(std::string("no iconv conversion from ") + from + " to " + to);
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
    std::string out(in.size() * 2 + 8, '\0');
    char* inPtr = const_cast<char*>(in.data());  // iconv's signature; it does not write
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: bad or cut-off input
        const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
    }
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

}  // namespace cli
