// Dotted IPv4 address texts: read as the program reads what a user types,
// read strictly as the dump format writes them, and written as the grid
// writes them. Addresses here are numeric: first octet most significant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The program's rule for typed addresses: four numbers 0..255 joined by ".",
// each decimal with optional sign or hexadecimal with "$", "x" or "0x",
// spaces allowed before each number, anything after a fourth "." ignored.
std::optional<uint32_t> ParseTypedAddress(std::string_view text);

// The dump format's rule: exactly four decimal octets without leading zeros
// ("0" itself is fine), nothing else. Reading what FormatAddress wrote gives
// the same number back, and nothing else is accepted.
std::optional<uint32_t> ParseDumpAddress(std::string_view text);

// "10.0.0.1" for 0x0A000001.
std::string FormatAddress(uint32_t address);
// Appends the same text to `out` without a temporary string.
void AppendAddress(std::string& out, uint32_t address);

// The range as the record grid shows it: "a - b", "a" when both ends are the
// same nonzero address, and nothing when both are 0.
void AppendRange(std::string& out, uint32_t start, uint32_t end);

// The value SearchIP takes: the first octet in the lowest byte.
constexpr uint32_t ToSearchValue(uint32_t address) {
    return (address >> 24) | ((address >> 8) & 0xFF00u) | ((address << 8) & 0xFF0000u) |
           (address << 24);
}

}  // namespace cli
