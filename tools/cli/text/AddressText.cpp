#include "AddressText.h"

#include <array>

namespace cli {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One number of a typed address. Values that leave 0..255 are refused as soon
// as they do, which also keeps the arithmetic from overflowing.
std::optional<uint32_t> ParseTypedOctet(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    part.remove_prefix(i);
    if (part.empty()) return std::nullopt;

    int base = 10;
    bool negative = false;
    if (part[0] == '+' || part[0] == '-') {
        negative = part[0] == '-';
        part.remove_prefix(1);
    } else if (part[0] == '$' || part[0] == 'x' || part[0] == 'X') {
        base = 16;
        part.remove_prefix(1);
    } else if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    }
    if (part.empty()) return std::nullopt;

    uint32_t value = 0;
    for (char c : part) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        if (value > 255) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseTypedAddress(std::string_view text) {
    uint32_t address = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        const auto octet = ParseTypedOctet(part);
        if (!octet) return std::nullopt;
        address = (address << 8) | *octet;
        if (k == 3) break;  // whatever follows a fourth "." is ignored
        if (dot == std::string_view::npos) return std::nullopt;
        text.remove_prefix(dot + 1);
    }
    return address;
}

std::optional<uint32_t> ParseDumpAddress(std::string_view text) {
    uint32_t address = 0;
    std::size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        const std::size_t begin = i;
        uint32_t octet = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - begin < 3) {
            octet = octet * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        const std::size_t digits = i - begin;
        if (digits == 0 || octet > 255 || (digits > 1 && text[begin] == '0')) return std::nullopt;
        address = (address << 8) | octet;
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

void AppendAddress(std::string& out, uint32_t address) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (address >> shift) & 0xFFu;
        if (shift != 24) out.push_back('.');
        if (octet >= 100) out.push_back(static_cast<char>('0' + octet / 100));
        if (octet >= 10) out.push_back(static_cast<char>('0' + octet / 10 % 10));
        out.push_back(static_cast<char>('0' + octet % 10));
    }
}

std::string FormatAddress(uint32_t address) {
    std::string text;
    AppendAddress(text, address);
    return text;
}

void AppendRange(std::string& out, uint32_t start, uint32_t end) {
    if (start != end) {
        AppendAddress(out, start);
        out += " - ";
        AppendAddress(out, end);
    } else if (start != 0) {
        AppendAddress(out, start);
    }
}

}  // namespace cli
