// Dotted IPv4 addresses as users type them and as the record grid shows
// them. Addresses here are numeric: first octet most significant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace address_text {

// A typed address: four numbers 0..255 (ReadTypedInteger's syntax) joined by
// "."; whatever follows a "." after the fourth number is ignored, anything
// else after it fails. Nothing is trimmed: callers trim what they take from
// a text box or a line first.
//
// One rule for every caller, with one difference of room: typed into the
// address control's octet fields, which hold three characters each, a
// number such as "0xff" or "0255" does not fit, while the control's
// SetIPString, the window's search box and the norrith tool take it.
std::optional<uint32_t> ParseTypedAddress(std::string_view text);

// "10.0.0.1" for 0x0A000001: decimal, without leading zeros.
void AppendAddress(std::string& out, uint32_t address);
std::string FormatAddress(uint32_t address);

// A record's range as the grid, the clipboard and the tool show it:
// "a - b", "a" when both ends are the same nonzero address, and nothing
// when both are 0.
void AppendRange(std::string& out, uint32_t start, uint32_t end);
std::string FormatRange(uint32_t start, uint32_t end);

}  // namespace address_text
