// Where an image comes from: a file, read whole, or bytes in memory, copied.
#pragma once

#include <cstddef>
#include <string>

#include "image/Image.h"
#include "NorrithLoadError.h"

namespace norrith {

// ENorrithLoadError with the system's reason: the errno of the call that
// failed, or the one that stands for what failed without a call failing
// (EISDIR, EINVAL, EIO); 0 on Windows, whose reasons are no errno.
class TLoadFailure : public ENorrithLoadError {
public:
    TLoadFailure(Kind kind, const std::string& message, int systemError)
        : ENorrithLoadError(kind, message), SystemError(systemError) {}

    int SystemError;
};

// Reads the whole file at `path` into `image`. False, with the file read no
// further, for a file whose header breaks a rule: however large, it is
// refused at once. Raises TLoadFailure for a file that cannot be opened, is
// too large, does not fit in memory or cannot be read whole.
// `opened`, when given, is called once the file is open, before anything
// else can fail.
bool ReadFileImage(const char* path, TDatabaseImage& image, void (*opened)() = nullptr);

// The same for `size` bytes at `bytes`, copied; the errors name the source
// `name`.
bool CopyMemoryImage(const void* bytes, size_t size, const char* name, TDatabaseImage& image);

}  // namespace norrith
