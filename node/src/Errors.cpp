/*
 * Builds the errors the addon raises in the shape Node gives its own: a message that names the
 * argument and describes what was received, plus a string `code` property. The throw helpers raise
 * a C++ Napi::Error, which reaches JavaScript as an exception. OpenError returns its error
 * instead, so the caller can throw it or reject a promise with it.
 */
#include "Errors.h"

namespace nodenorrith {
namespace {

// Takes the error by value and always throws, so every helper below ends here with `code` set.
[[noreturn]] void ThrowWithCode(Napi::Error error, const char* code) {
    error.Set("code", Napi::String::New(error.Env(), code));
    throw error;
}

}  // namespace

std::string Describe(Napi::Value value) {
    switch (value.Type()) {
        case napi_undefined: return "undefined";
        case napi_null: return "null";
        case napi_string: {
            std::string text = value.As<Napi::String>().Utf8Value();
            // A 40-character string keeps its first 25 characters plus "...", 28 in all, so a long
            // argument cannot swamp the message.
            if (text.size() > 28) text = text.substr(0, 25) + "...";
            return "'" + text + "'";
        }
        case napi_number:
        // A bigint gets Node's trailing n, so 42n reads "type bigint (42n)".
        case napi_bigint: return "type " + std::string(value.IsNumber() ? "number" : "bigint") + " (" +
                                 value.ToString().Utf8Value() + (value.IsNumber() ? "" : "n") + ")";
        case napi_boolean: return std::string("type boolean (") + (value.As<Napi::Boolean>() ? "true" : "false") + ")";
        case napi_symbol: return "type symbol";
        case napi_function: return "function";
        case napi_object:
        case napi_external: {
            // An object with no named constructor, such as one from Object.create(null), falls
            // back to "an object".
            Napi::Value constructor = value.As<Napi::Object>().Get("constructor");
            if (constructor.IsFunction()) {
                const std::string name = constructor.As<Napi::Function>().Get("name").ToString().Utf8Value();
                if (!name.empty()) return "an instance of " + name;
            }
            return "an object";
        }
    }
    // Reached for any type the switch does not list.
    return "a value";
}

void ThrowArgType(Napi::Env env, const std::string& name, const char* expected, Napi::Value received) {
    ThrowWithCode(Napi::TypeError::New(env, "The \"" + name + "\" argument must be " + expected + ". Received " +
                                                Describe(received)),
                  "ERR_INVALID_ARG_TYPE");
}

void ThrowArgValue(Napi::Env env, const std::string& name, const char* reason, Napi::Value received,
                   int64_t position) {
    Napi::TypeError error =
        Napi::TypeError::New(env, "The argument '" + name + "' " + reason + ". Received " + Describe(received));
    if (position >= 0) error.Set("index", Napi::Number::New(env, static_cast<double>(position)));
    ThrowWithCode(error, "ERR_INVALID_ARG_VALUE");
}

void ThrowOutOfRange(Napi::Env env, const std::string& message) {
    ThrowWithCode(Napi::RangeError::New(env, message), "ERR_OUT_OF_RANGE");
}

void ThrowClosed(Napi::Env env) {
    ThrowWithCode(Napi::Error::New(env, "The database is closed"), "ERR_NORRITH_CLOSED");
}

Napi::Error OpenError(Napi::Env env, int status, int errorNumber, const char* message) {
    Napi::Error error = Napi::Error::New(env, message);
    error.Set("norrithStatus", Napi::Number::New(env, status));
    // Left off when zero, so the property appears only when the caller passes an errno.
    if (errorNumber != 0) error.Set("norrithErrno", Napi::Number::New(env, errorNumber));
    return error;
}

}  // namespace nodenorrith
