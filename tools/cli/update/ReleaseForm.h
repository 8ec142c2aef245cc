// The forms a release comes in, told by their first bytes, and the
// unpacking of the compressed ones by libarchive.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "Fetcher.h"

namespace cli::update {

enum class ReleaseForm { Plain, Gzip, Xz, Zip };

// The form of the file open as `fd`, by its first bytes: anything that
// is not gzip, xz or zip is taken as a database itself.
ReleaseForm FormOf(int fd);
const char* NameOf(ReleaseForm form);

// A release that cannot be unpacked; the message says why.
class UnpackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the database that the compressed release open as `fd` holds to
// `out`: the whole stream of gzip or xz, or the one member of a zip whose
// name ends in .dat. Stops with UnpackError once more than `maxSize` bytes
// would come out.
void Unpack(int fd, ReleaseForm form, BodySink& out, uint64_t maxSize);

}  // namespace cli::update
