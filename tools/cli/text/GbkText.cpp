#include "GbkText.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "texts/GbkCodec.h"

namespace cli {
namespace {

// glibc's CP936 is GBK with the euro sign at 0x80, as Windows has it.
constexpr const char* kGbk = "CP936";

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// What the library's decoder gives for a byte that begins no character;
// no GBK character is U+FFFD itself.
constexpr uint32_t kReplacement = 0xFFFD;

// Both encodings keep ASCII as it is.
bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Decodes `length` bytes from `gbk`, which the library's decoder may read
// one past (a 0x00 there ends a text). Stops with false at the first byte
// that begins no character, when `strict`.
bool AppendDecoded(std::string& out, const char* gbk, std::size_t length, bool strict) {
    const auto* p = reinterpret_cast<const uint8_t*>(gbk);
    char utf8[3];
    for (std::size_t i = 0; i < length;) {
        std::size_t width;
        const uint32_t code = norrith::DecodeGbkChar(p + i, width);
        if (code == kReplacement && strict) return false;
        out.append(utf8, norrith::PutUtf8(code, utf8));
        i += width;
    }
    return true;
}

}  // namespace

GbkText::GbkText() : FToGbk(kNotOpen) {}

GbkText::~GbkText() {
    if (FToGbk != kNotOpen) iconv_close(FToGbk);
}

std::optional<std::string> GbkText::ToUtf8(std::string_view gbk) {
    const std::string text(gbk);  // ended by its 0x00
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    if (!AppendDecoded(out, text.c_str(), text.size(), true)) return std::nullopt;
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

void AppendGbkAsUtf8(std::string& out, const char* gbk) {
    const std::string_view text(gbk);
    if (IsAscii(text))
        out += text;
    else
        AppendDecoded(out, gbk, text.size(), false);
}

std::optional<std::string> SearchTextToGbk(const std::string& utf8) {
    std::string gbk;
    if (!norrith::EncodeGbk(utf8.c_str(), gbk)) return std::nullopt;
    return gbk;
}

}  // namespace cli
