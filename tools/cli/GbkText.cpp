#include "GbkText.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace cli {
namespace {

// glibc's CP936 is GBK with the euro sign at 0x80, as Windows has it.
constexpr const char* kGbk = "CP936";

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

#include "GbkTable.inc"

// Both encodings keep ASCII as it is.
bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The character of a lead byte and the byte after it, or 0.
uint16_t PairCode(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return 0;
    return kGbkPairs[(lead - 0x81) * 191 + (trail - 0x40)];
}

void AppendUtf8(std::string& out, uint16_t code) {
    if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
    } else {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

}  // namespace

GbkText::GbkText() : FToGbk(kNotOpen) {}

GbkText::~GbkText() {
    if (FToGbk != kNotOpen) iconv_close(FToGbk);
}

std::optional<std::string> GbkText::ToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    for (std::size_t i = 0; i < gbk.size();) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        uint16_t code = i + 1 < gbk.size() ? PairCode(b, static_cast<unsigned char>(gbk[i + 1])) : 0;
        if (code != 0) {
            i += 2;
        } else {
            code = kGbkSingleBytes[b - 0x80];
            ++i;
        }
        if (code == 0) return std::nullopt;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else {
            AppendUtf8(out, code);
        }
    }
    return out;
}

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

std::optional<std::string> GbkText::ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    if (FToGbk == kNotOpen) {
        FToGbk = iconv_open(kGbk, "UTF-8");
        if (FToGbk == kNotOpen) throw std::runtime_error(std::string("no iconv conversion from UTF-8 to ") + kGbk);
    }
    iconv(FToGbk, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
    std::string out(utf8.size() * 2 + 8, '\0');
    char* inPtr = const_cast<char*>(utf8.data());  // iconv's signature; it does not write
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(FToGbk, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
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
