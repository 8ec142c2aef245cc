// Addresses as Python gives them (a dotted str, an int, an
// ipaddress.IPv4Address) to the numbers the library takes: first octet most
// significant.
#pragma once

#include <cstdint>

#include "Module.h"

namespace pynorrith {

// False, with ValueError or TypeError set, for anything that is not one
// IPv4 address.
bool AddressFromObject(PyObject* given, uint32_t& address);

// ipaddress.IPv4Address(address), or null with an error set.
PyObject* AddressToObject(uint32_t address);

}  // namespace pynorrith
