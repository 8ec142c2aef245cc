// GBK and UTF-8 done the plain way: what a UTF-8 handle must give and take,
// worked out from this machine's iconv (glibc's CP936), asked about every
// code once, and a UTF-8 reader written out rule by rule. Shared by the fuzz
// target and the library tests; needs iconv, so not built for Windows.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace reference {

class GbkCodes {
public:
    static const GbkCodes& Get() {
        static const GbkCodes codes;
        return codes;
    }

    // The character that iconv makes of exactly these bytes, or 0.
    uint32_t Pair(uint8_t lead, uint8_t trail) const { return FPairs[lead * 256u + trail]; }
    uint32_t Single(uint8_t byte) const { return FSingles[byte]; }
    // The GBK bytes of a character, empty when GBK has none.
    const std::string& Encoded(uint32_t code) const {
        static const std::string none;
        return code < FEncoded.size() ? FEncoded[code] : none;
    }

private:
    GbkCodes() : FPairs(256 * 256), FSingles(256), FEncoded(0x10000) {
        const iconv_t decoder = iconv_open("UTF-32LE", "CP936");
        const iconv_t encoder = iconv_open("CP936", "UTF-32LE");
        if (decoder == kNotOpen || encoder == kNotOpen) std::abort();
        for (unsigned b = 0x80; b <= 0xFF; ++b) FSingles[b] = Decode(decoder, std::string(1, static_cast<char>(b)));
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                FPairs[lead * 256 + trail] =
                    Decode(decoder, std::string{static_cast<char>(lead), static_cast<char>(trail)});
        for (uint32_t code = 0x80; code < 0x10000; ++code) {
            if (code >= 0xD800 && code < 0xE000) continue;
            FEncoded[code] = Convert(encoder, std::string{static_cast<char>(code), static_cast<char>(code >> 8), '\0', '\0'});
        }
        iconv_close(decoder);
        iconv_close(encoder);
    }

    static inline const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

    // All of `in` converted at once, or empty when iconv refuses any of it.
    static std::string Convert(iconv_t converter, std::string in) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* inPtr = in.data();
        char* outPtr = out;
        size_t inLeft = in.size(), outLeft = sizeof out;
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
        return std::string(out, sizeof out - outLeft);
    }

    static uint32_t Decode(iconv_t decoder, const std::string& bytes) {
        const std::string out = Convert(decoder, bytes);
        if (out.size() != 4) return 0;
        uint32_t code = 0;
        for (int i = 3; i >= 0; --i) code = code << 8 | static_cast<uint8_t>(out[static_cast<size_t>(i)]);
        return code;
    }

    std::vector<uint32_t> FPairs;
    std::vector<uint32_t> FSingles;
    std::vector<std::string> FEncoded;
};

inline void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// GBK bytes as a UTF-8 handle gives them: a byte below 0x80 is itself; a
// lead byte and the byte after it that iconv reads as one character are
// that character; a byte iconv reads alone is its character; every other
// byte is U+FFFD, and reading goes on at the next byte.
inline std::string GbkToUtf8(const std::string& gbk) {
    const GbkCodes& codes = GbkCodes::Get();
    std::string out;
    for (size_t i = 0; i < gbk.size();) {
        const auto b = static_cast<uint8_t>(gbk[i]);
        uint32_t code = b < 0x80 ? b : 0;
        size_t length = 1;
        if (!code && i + 1 < gbk.size() && (code = codes.Pair(b, static_cast<uint8_t>(gbk[i + 1]))) != 0) length = 2;
        if (!code) code = codes.Single(b);
        AppendUtf8(out, code ? code : 0xFFFD);
        i += length;
    }
    return out;
}

// The code points of a UTF-8 text, or nothing when it is not UTF-8: a byte
// that begins no sequence, a sequence cut short, a longer form than the
// code point needs, a surrogate or a code point above U+10FFFF.
inline std::optional<std::vector<uint32_t>> Utf8CodePoints(const std::string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t length;
        uint32_t code, least;
        if (b < 0x80) { length = 1; code = b; least = 0; }
        else if (b >= 0xC0 && b < 0xE0) { length = 2; code = b & 0x1Fu; least = 0x80; }
        else if (b >= 0xE0 && b < 0xF0) { length = 3; code = b & 0x0Fu; least = 0x800; }
        else if (b >= 0xF0 && b < 0xF8) { length = 4; code = b & 0x07u; least = 0x10000; }
        else return std::nullopt;
        if (i + length > text.size()) return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            code = code << 6 | (c & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
        codes.push_back(code);
        i += length;
    }
    return codes;
}

// The GBK bytes a UTF-8 search text stands for, or nothing when it is not
// UTF-8 or holds a character GBK lacks.
inline std::optional<std::string> Utf8ToGbk(const std::string& utf8) {
    const auto codes = Utf8CodePoints(utf8);
    if (!codes) return std::nullopt;
    std::string gbk;
    for (uint32_t code : *codes) {
        if (code < 0x80) {
            gbk += static_cast<char>(code);
            continue;
        }
        const std::string& bytes = GbkCodes::Get().Encoded(code);
        if (bytes.empty()) return std::nullopt;
        gbk += bytes;
    }
    return gbk;
}

}  // namespace reference
