// Dotted IPv4 address texts: read as the program reads what a user types,
// read strictly as the dump format writes them, and written as the grid
// writes them. Addresses here are numeric: first octet most significant.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "DottedAddress.h"

namespace cli {

// The program's rule for typed addresses, shared with the window and its
// address control. The tool takes every form that the window's search box
// takes; the control's octet fields hold three characters, so "0xff" or
// "0255" typed there does not fit.
using address_text::ParseTypedAddress;

// The record grid's way of writing addresses and ranges.
using address_text::AppendAddress;
using address_text::AppendRange;
using address_text::FormatAddress;

// The dump format's rule: exactly four decimal octets without leading zeros
// ("0" itself is fine), nothing else. Reading what FormatAddress wrote gives
// the same number back, and nothing else is accepted.
std::optional<uint32_t> ParseDumpAddress(std::string_view text);

}  // namespace cli
