#include "Address.h"

#include <cstring>

namespace pynorrith {
namespace {

// Four decimal octets without leading zeros, as ipaddress reads them: "010"
// would be octal to inet_aton and decimal to others, so it is refused.
bool ParseDotted(const char* text, Py_ssize_t size, uint32_t& address) {
    uint32_t value = 0;
    Py_ssize_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= size || text[i] != '.') return false;
            ++i;
        }
        const Py_ssize_t begin = i;
        uint32_t octet = 0;
        while (i < size && i - begin < 3 && text[i] >= '0' && text[i] <= '9') {
            octet = octet * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        const Py_ssize_t digits = i - begin;
        if (digits == 0 || octet > 255 || (digits > 1 && text[begin] == '0')) return false;
        value = (value << 8) | octet;
    }
    if (i != size) return false;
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
