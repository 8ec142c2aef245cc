// The error LoadQQWry raises in C++ instead of returning: for C++ callers of
// the six functions of the original DLL (norrith.h). Defined wholly here, so
// that a caller can catch it without anything exported for it.
#ifndef NORRITH_LOAD_ERROR_H
#define NORRITH_LOAD_ERROR_H

#include <stdexcept>
#include <string>

class ENorrithLoadError : public std::runtime_error {
public:
    enum class Kind { CannotOpen, OutOfMemory, ReadError, TooLarge };

    ENorrithLoadError(Kind kind, const std::string& message)
        : std::runtime_error(message), FKind(kind) {}

    Kind kind() const noexcept { return FKind; }

private:
    Kind FKind;
};

#endif  // NORRITH_LOAD_ERROR_H
