#include "texts/GbkCodec.h"

#include <cstring>
#include <memory>

namespace norrith {
namespace {

#include "texts/GbkTable.inc"

constexpr uint32_t kReplacement = 0xFFFD;

// GBK code of each character below 0x10000: lead << 8 | trail, or the byte
// itself for a character of one byte; 0 for none. Made from the decoding
// table on first use.
const uint16_t* EncodingTable() {
    static const std::unique_ptr<uint16_t[]> table = [] {
        auto codes = std::make_unique<uint16_t[]>(0x10000);
        for (uint32_t b = 0; b < 0x80; ++b) codes[b] = static_cast<uint16_t>(b);
        for (uint32_t b = 0x80; b <= 0xFF; ++b)
            if (const uint16_t code = kGbkSingleBytes[b - 0x80]) codes[code] = static_cast<uint16_t>(b);
        for (uint32_t lead = 0x81; lead <= 0xFE; ++lead)
            for (uint32_t trail = 0x40; trail <= 0xFE; ++trail)
                if (const uint16_t code = kGbkPairs[(lead - 0x81) * 191 + (trail - 0x40)])
                    codes[code] = static_cast<uint16_t>(lead << 8 | trail);
        return codes;
    }();
    return table.get();
}

// The next character of a UTF-8 text that ends at `end`, or false when the
// bytes there are not a well-formed one (overlong forms, surrogates, values
// past U+10FFFF and a character cut off by the end included).
bool NextUtf8(const uint8_t*& p, const uint8_t* end, uint32_t& code) {
    const uint8_t b = *p++;
    if (b < 0x80) {
        code = b;
        return true;
    }
    int more;
    uint32_t least;
    if ((b & 0xE0) == 0xC0) {
        more = 1, code = b & 0x1Fu, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        more = 2, code = b & 0x0Fu, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        more = 3, code = b & 0x07u, least = 0x10000;
    } else {
        return false;
    }
    for (; more > 0; --more) {
        if (p == end || (*p & 0xC0) != 0x80) return false;
        code = code << 6 | (*p++ & 0x3Fu);
    }
    return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace

uint32_t DecodeGbkChar(const uint8_t* p, size_t& length) {
    const uint8_t b = p[0];
    length = 1;
    if (b < 0x80) return b;
    if (b >= 0x81 && b <= 0xFE && p[1] >= 0x40 && p[1] <= 0xFE) {
        if (const uint16_t code = kGbkPairs[(b - 0x81) * 191 + (p[1] - 0x40)]) {
            length = 2;
            return code;
        }
    }
    const uint16_t alone = kGbkSingleBytes[b - 0x80];
    return alone ? alone : kReplacement;
}

size_t PutUtf8(uint32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

size_t GbkToUtf8(const char* text, char* out, size_t size) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const size_t room = size == 0 ? 0 : size - 1;
    size_t need = 0, written = 0;
    while (*p) {
        // Most texts are mostly ASCII, and a run of it needs no decoding.
        if (*p < 0x80) {
            if (written == need && need < room) out[written++] = static_cast<char>(*p);
            ++need;
            ++p;
            continue;
        }
        size_t length;
        char bytes[3];
        const size_t put = PutUtf8(DecodeGbkChar(p, length), bytes);
        // Once a character does not fit, nothing after it is written either.
        if (written == need && need + put <= room) {
            for (size_t k = 0; k < put; ++k) out[written++] = bytes[k];
        }
        need += put;
        p += length;
    }
    if (size > 0) out[written] = '\0';
    return need;
}

bool EncodeGbk(const char* utf8, std::string& gbk) {
    const uint16_t* table = EncodingTable();
    gbk.clear();
    const auto* end = reinterpret_cast<const uint8_t*>(utf8 + std::strlen(utf8));
    for (auto p = reinterpret_cast<const uint8_t*>(utf8); p != end;) {
        uint32_t code;
        if (!NextUtf8(p, end, code) || code > 0xFFFF) return false;
        const uint16_t bytes = code == 0 ? 0 : table[code];
        if (bytes == 0) return false;
        if (bytes >= 0x100) gbk.push_back(static_cast<char>(bytes >> 8));
        gbk.push_back(static_cast<char>(bytes & 0xFF));
    }
    return true;
}

bool IsValidUtf8(const char* text, size_t length) {
    const auto* end = reinterpret_cast<const uint8_t*>(text) + length;
    uint32_t code;
    for (auto p = reinterpret_cast<const uint8_t*>(text); p != end;)
        if (!NextUtf8(p, end, code)) return false;
    return true;
}

}  // namespace norrith
