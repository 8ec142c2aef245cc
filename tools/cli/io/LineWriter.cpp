/*
 * Drains LineWriter's buffer into its stdio stream and flushes it, so that write errors become
 * exceptions.
 */
#include "LineWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli {

LineWriter::LineWriter(std::FILE* stream) : FStream(stream) { FBuffer.reserve(kFlushSize + 4096); }

void LineWriter::Flush() {
    if (!FBuffer.empty() && std::fwrite(FBuffer.data(), 1, FBuffer.size(), FStream) != FBuffer.size())
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    FBuffer.clear();
    // This flushes even when the buffer was empty, so that what stdio itself still holds is pushed
    // out too.
    if (std::fflush(FStream) != 0)
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
}

}  // namespace cli
