/*
 * Turns dotted text into a 32-bit address, reading each of the four parts by ReadTypedInteger, and
 * turns addresses back into plain decimal dotted text; each Format function is its Append function
 * run on a fresh string.
 */
#include "DottedAddress.h"

#include "TypedNumber.h"

namespace address_text {

std::optional<uint32_t> ParseTypedAddress(std::string_view text) {
    uint32_t address = 0;
    for (int k = 0; k < 4; ++k) {
        // With no dot, substr takes the rest of the text as the part, so "1.2.3" fails on its
        // third pass, and an empty part, as in "1..2.3.4", fails in ReadTypedInteger.
        const std::size_t dot = text.find('.');
        int32_t octet = 0;
        if (!ReadTypedInteger(text.substr(0, dot), octet) || octet < 0 || octet > 255) return std::nullopt;
        address = address << 8 | static_cast<uint32_t>(octet);
        if (k < 3 && dot == std::string_view::npos) return std::nullopt;
        if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
    }
    return address;
}

void AppendAddress(std::string& out, uint32_t address) {
    // Written into a buffer and appended at once: a character at a time,
    // addresses were half of what norrithd spent on a batch's answer.
    char text[15];
    char* p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (address >> shift) & 0xFFu;
        if (shift != 24) *p++ = '.';
        if (octet >= 100) *p++ = static_cast<char>('0' + octet / 100);
        if (octet >= 10) *p++ = static_cast<char>('0' + octet / 10 % 10);
        *p++ = static_cast<char>('0' + octet % 10);
    }
    out.append(text, static_cast<std::size_t>(p - text));
}

std::string FormatAddress(uint32_t address) {
    std::string text;
    AppendAddress(text, address);
    return text;
}

void AppendRange(std::string& out, uint32_t start, uint32_t end) {
    // The ends are not compared for order, so a reversed pair still prints both.
    if (start != end) {
        AppendAddress(out, start);
        out += " - ";
        AppendAddress(out, end);
    } else if (start != 0) {
        AppendAddress(out, start);
    }
}

std::string FormatRange(uint32_t start, uint32_t end) {
    std::string text;
    AppendRange(text, start, end);
    return text;
}

}  // namespace address_text
