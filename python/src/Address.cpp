#include "Address.h"

#include <bit>
#include <cstring>

namespace pynorrith {
namespace {

// Four decimal octets without leading zeros, as ipaddress reads them: "010"
// would be octal to inet_aton and decimal to others, so it is refused.
// The characters are classified all at once and the octets computed
// without a branch each: parsing digit by digit took more of a batch's time
// per address than the lookup.
bool ParseDotted(const char* text, Py_ssize_t size, uint32_t& address) {
    if (size < 7 || size > 15) return false;
    // Bytes before the text, so that an octet's hundreds can be read before
    // an octet of one digit at the start; they count as digit 0. Both
    // copies are of 8 bytes, which the compiler makes two moves each: the
    // second may overlap the first, and texts here end in a NUL that the
    // first may read.
    constexpr int kPad = 3;
    alignas(16) unsigned char bytes[kPad + 16 + 13];
    std::memset(bytes, '0', sizeof bytes);
    unsigned char* const chars = bytes + kPad;
    std::memcpy(chars, text, 8);
    std::memcpy(chars + size - 8, text + size - 8, 8);
    const unsigned inText = (1u << size) - 1;
    unsigned dots = 0;
    unsigned bad = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned c = chars[i];
        const unsigned isDot = c == '.';
        dots |= isDot << i;
        bad |= ((inText >> i) & 1u) & !(isDot | (c - '0' < 10u));
    }
    dots &= inText;
    int ends[4];
    for (int k = 0; k < 3; ++k) {
        ends[k] = std::countr_zero(dots | (1u << 16));  // 16 where a dot is missing, refused below
        dots &= dots - 1;
    }
    bad |= dots != 0;  // a fourth dot
    ends[3] = static_cast<int>(size);
    uint32_t value = 0;
    int start = 0;
    for (int k = 0; k < 4; ++k) {
        const int length = ends[k] - start;
        const unsigned char* last = chars + ends[k] - 1;
        const unsigned octet = (last[0] - '0') + (length >= 2) * 10u * (last[-1] - '0') +
                               (length >= 3) * 100u * (last[-2] - '0');
        bad |= (length < 1) | (length > 3) | (octet > 255) | ((length > 1) & (chars[start] == '0'));
        value = (value << 8) | (octet & 255u);
        start = ends[k] + 1;
    }
    if (bad) return false;
    address = value;
    return true;
}

bool FromText(PyObject* given, uint32_t& address) {
    if (PyUnicode_IS_COMPACT_ASCII(given) &&
        ParseDotted(static_cast<const char*>(PyUnicode_DATA(given)), PyUnicode_GET_LENGTH(given), address))
        return true;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(given, &size);
    if (!text) return false;
    if (ParseDotted(text, size, address)) return true;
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
    if (PyLong_Check(given)) return FromNumber(given, given, address);
    const int v4 = PyObject_IsInstance(given, State.IPv4Address);
    if (v4 < 0) return false;
    if (v4) {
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
