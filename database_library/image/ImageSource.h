// Where an image comes from: a file, read whole or mapped, or bytes in
// memory, copied.
#pragma once

#include <cstddef>
#include <functional>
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

#if !defined(_WIN32)
// The same for the file open at `descriptor` (read from where it stands,
// which must be its start), named `name` in the errors, with the file's own
// pages as the image where the system maps them, and read whole where it
// will not: no copy and no fresh memory, for a process that asks a few
// things and ends. The image is then only as steady as the file: the caller
// must keep other programs from changing the file while it is mapped (a
// read lease does), and learns where its pages lie from `mapped`, called
// with the mapping's start and length before the first read of them.
using TMappedPages = std::function<void(const void* begin, size_t length)>;
bool MapFileImage(int descriptor, const char* name, TDatabaseImage& image, const TMappedPages& mapped);
#endif

// The same for `size` bytes at `bytes`, copied; the errors name the source
// `name`.
bool CopyMemoryImage(const void* bytes, size_t size, const char* name, TDatabaseImage& image);

}  // namespace norrith
