/*
 * Reads one typed integer: leading spaces go, the first characters choose hexadecimal or decimal,
 * and the matching reader must take all the rest or fail.
 */
#include "TypedNumber.h"

#include <limits>

namespace address_text {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

bool ReadHex(std::string_view digits, int32_t& value) {
    if (digits.empty()) return false;
    // Summed in 64 bits and checked after each digit, so a ninth significant digit fails before
    // any overflow, while leading zeros never count: "0x00000000FF" is 255.
    uint64_t result = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        result = result * 16 + static_cast<uint64_t>(digit);
        if (result > 0xFFFFFFFFu) return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(result));
    return true;
}

bool ReadDecimal(std::string_view text, int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    // The magnitude may reach 2^31 for a negative value.
    const int64_t limit = negative ? int64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    // For example, "-2147483648" reaches exactly 2^31 and passes, "2147483648" is over the
    // positive limit and fails, and "0255" reads as 255.
    int64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
        if (result > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -result : result);
    return true;
}

}  // namespace

bool ReadTypedInteger(std::string_view text, int32_t& value) {
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    if (text.empty()) return false;
    // A sign before a prefix, as in "-0x10", falls through to the decimal reader and fails at the
    // "x"; a lone "0" is too short for the "0x" test and reads as decimal.
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ReadHex(text.substr(1), value);
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ReadHex(text.substr(2), value);
    return ReadDecimal(text, value);
}

}  // namespace address_text
