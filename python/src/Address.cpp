/*
 * Turns the three forms an address takes in Python into the 32-bit number the library uses, and
 * turns such a number back into an ipaddress.IPv4Address. A str goes through the shared
 * dotted-quad parser, an int through a range check, and an IPv4Address through its int value. Each
 * failure leaves a Python exception set, worded for its case: IPv6, malformed text, out of range
 * or wrong type.
 */
#include "Address.h"

#include <cstring>

#include "DottedQuad.h"

namespace pynorrith {
namespace {

// The text copied into a zeroed buffer for the shared parser: its first
// and last eight bytes cover all of it. `text` ends in a NUL (the texts of
// str do), which the first copy reads for the shortest address, "0.0.0.0".
bool ParseDotted(const char* text, Py_ssize_t size, uint32_t& address) {
    if (size < 7 || size > 15) return false;
    unsigned char c[24] = {};  // past the text: 0, neither digit nor dot
    std::memcpy(c, text, 8);
    if (size > 8) std::memcpy(c + size - 8, text + size - 8, 8);
    return bindings::ParseDottedQuad(c, static_cast<size_t>(size), address);
}

bool FromText(PyObject* given, uint32_t& address) {
    // A compact ASCII str keeps its NUL-terminated characters in place, so they are parsed without
    // conversion; when that parse fails, the path below parses the same text again only to reach
    // the error messages.
    if (PyUnicode_IS_COMPACT_ASCII(given) &&
        ParseDotted(static_cast<const char*>(PyUnicode_DATA(given)), PyUnicode_GET_LENGTH(given), address))
        return true;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(given, &size);
    if (!text) return false;
    if (ParseDotted(text, size, address)) return true;
    // A colon anywhere marks the text as IPv6-like, which gets its own message.
    if (std::memchr(text, ':', static_cast<size_t>(size)))
        PyErr_Format(PyExc_ValueError, "%R is an IPv6 address: the database holds IPv4 addresses only", given);
    else
        PyErr_Format(PyExc_ValueError, "%R is not an IPv4 address (four numbers 0 to 255 joined by dots)", given);
    return false;
}

bool FromNumber(PyObject* number, PyObject* given, uint32_t& address) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (value == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || value < 0 || value > 0xFFFFFFFFLL) {
        PyErr_Format(PyExc_ValueError, "%R is not an IPv4 address: they run from 0 to 4294967295 (255.255.255.255)",
                     given);
        return false;
    }
    address = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool AddressFromObject(PyObject* given, uint32_t& address) {
    if (PyUnicode_Check(given)) return FromText(given, address);
    // bool passes PyLong_Check, so True is taken as address 1.
    if (PyLong_Check(given)) return FromNumber(given, given, address);
    const int v4 = PyObject_IsInstance(given, State.IPv4Address);
    if (v4 < 0) return false;
    if (v4) {
        // The IPv4Address's integer value takes the same range check as an int, with errors naming
        // the original object.
        PyObject* number = PyNumber_Long(given);
        if (!number) return false;
        const bool converted = FromNumber(number, given, address);
        Py_DECREF(number);
        return converted;
    }
    const int v6 = PyObject_IsInstance(given, State.IPv6Address);
    if (v6 < 0) return false;
    if (v6) {
        PyErr_Format(PyExc_ValueError, "%R is an IPv6 address: the database holds IPv4 addresses only", given);
        return false;
    }
    PyErr_Format(PyExc_TypeError, "an address is a str, an int or an ipaddress.IPv4Address, not %.200s",
                 Py_TYPE(given)->tp_name);
    return false;
}

PyObject* AddressToObject(uint32_t address) {
    PyObject* number = PyLong_FromUnsignedLong(address);
    if (!number) return nullptr;
    PyObject* object = PyObject_CallOneArg(State.IPv4Address, number);
    Py_DECREF(number);
    return object;
}

}  // namespace pynorrith
