/*
 * Turns a JavaScript string or number into a 32-bit IPv4 address, or throws a Node-style argument
 * error. AddressFromValue reads a string with a fixed 17-byte limit and passes it to
 * ParseDottedQuad, and sends a number to AddressFromNumber. Typed-array batches call
 * AddressFromNumber directly, with each element's position.
 */
#include "Address.h"

#include <cmath>
#include <cstring>

#include "DottedQuad.h"
#include "Errors.h"

namespace nodenorrith {
namespace {

constexpr const char* kNotDotted = "is not an IPv4 address (four numbers 0 to 255 joined by dots)";
constexpr const char* kNotNumber = "is not an IPv4 address: as a number, an integer from 0 to 4294967295";

// With position -1 this is the bare name; with 3 it is "addresses[3]", so a batch error points at
// its element.
std::string Named(const char* name, int64_t position) {
    return position < 0 ? std::string(name) : std::string(name) + "[" + std::to_string(position) + "]";
}

}  // namespace

uint32_t AddressFromNumber(Napi::Env env, double number, const char* name, int64_t position) {
    // The test is negated so that NaN, whose comparisons are all false, is refused too. 1.5 fails
    // the floor test, while -0 passes both and becomes address 0.
    if (!(number >= 0 && number <= 4294967295.0) || std::floor(number) != number)
        ThrowArgValue(env, Named(name, position), kNotNumber, Napi::Number::New(env, number), position);
    return static_cast<uint32_t>(number);
}

uint32_t AddressFromValue(Napi::Env env, napi_value value, const char* name, int64_t position) {
    napi_valuetype type;
    NAPI_THROW_IF_FAILED(env, napi_typeof(env, value, &type), 0);
    if (type == napi_string) {
        // 16 bytes and a NUL: a longer text is cut, and refused for its length.
        // UTF-8, so that no character outside ASCII can pass for a digit.
        unsigned char text[24] = {};
        size_t size = 0;
        NAPI_THROW_IF_FAILED(env, napi_get_value_string_utf8(env, value, reinterpret_cast<char*>(text), 17, &size), 0);
        uint32_t address = 0;
        if (bindings::ParseDottedQuad(text, size, address)) return address;
        // A colon picks the IPv6 reason, so "::1" is told apart from a plain typo.
        const char* reason = std::memchr(text, ':', size) ? "is an IPv6 address: the database holds IPv4 addresses only"
                                                          : kNotDotted;
        ThrowArgValue(env, Named(name, position), reason, Napi::Value(env, value), position);
    }
    if (type == napi_number) {
        double number = 0;
        NAPI_THROW_IF_FAILED(env, napi_get_value_double(env, value, &number), 0);
        return AddressFromNumber(env, number, name, position);
    }
    ThrowArgType(env, Named(name, position), "of type string or number", Napi::Value(env, value));
}

}  // namespace nodenorrith
