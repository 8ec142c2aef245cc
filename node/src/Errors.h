// Errors as Node's own: an Error (or TypeError, RangeError) with a `code`.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

namespace nodenorrith {

// A short account of a value for a message, as Node's own errors give it:
// 'text', 42, type boolean (true), an instance of Object.
std::string Describe(Napi::Value value);

// ERR_INVALID_ARG_TYPE: `name` must be `expected` ("of type string or number").
[[noreturn]] void ThrowArgType(Napi::Env env, const std::string& name, const char* expected, Napi::Value received);

// ERR_INVALID_ARG_VALUE: `name` `reason` ("is not an IPv4 address"). In a
// batch `position` is the place of the bad element, which the error carries
// as `index`; -1 for none.
[[noreturn]] void ThrowArgValue(Napi::Env env, const std::string& name, const char* reason, Napi::Value received,
                                int64_t position = -1);

// ERR_OUT_OF_RANGE, a RangeError.
[[noreturn]] void ThrowOutOfRange(Napi::Env env, const std::string& message);

// ERR_NORRITH_CLOSED.
[[noreturn]] void ThrowClosed(Napi::Env env);

// What norrith_open said: the library's status and message, and the errno
// it left for a file that could not be read. The JavaScript side turns it
// into ENOENT, ERR_NORRITH_INVALID_DATABASE and the like.
Napi::Error OpenError(Napi::Env env, int status, int errorNumber, const char* message);

}  // namespace nodenorrith
