// Addresses from JavaScript: a dotted string ("192.0.2.1") or a number
// (0xC0000201), first octet most significant, as norrith.h takes them.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

namespace nodenorrith {

// The address `value` gives, or a thrown ERR_INVALID_ARG_TYPE or
// ERR_INVALID_ARG_VALUE naming `name` (with `[position]` when position >= 0).
uint32_t AddressFromValue(Napi::Env env, napi_value value, const char* name, int64_t position = -1);

// The same check for a number taken out of a typed array.
uint32_t AddressFromNumber(Napi::Env env, double number, const char* name, int64_t position);

}  // namespace nodenorrith
