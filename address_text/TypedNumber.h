// The one number syntax of typed addresses: an octet field of the address
// control, and each part of a dotted address wherever one is typed, are read
// by it.
#pragma once

#include <cstdint>
#include <string_view>

namespace address_text {

// Reads `text` as a signed 32-bit integer.
//
// Leading spaces (0x20 only) are skipped; then the rest must be exactly one of
//   decimal:      an optional "+" or "-", then one or more digits 0-9
//                 (leading zeros do not mean octal);
//   hexadecimal:  "$", "x", "X", "0x" or "0X", then one or more hex digits,
//                 with no sign before the prefix.
// Anything after the digits, a trailing space included, fails. A decimal value
// outside the signed 32-bit range fails; a hexadecimal one that needs more
// than 32 bits fails, and one of 0x80000000 or more comes out negative.
bool ReadTypedInteger(std::string_view text, int32_t& value);

// The value of one hex digit, either case; -1 for any other character.
int HexDigit(char c);

}  // namespace address_text
