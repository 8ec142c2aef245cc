// Replacing a file only once its new content is complete.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to
// the disk and renames it to `path`. On any failure the temporary file is
// removed, `path` is left as it was, and std::runtime_error says why.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace cli
