// Buffered output to a stdio stream for the commands that print many lines:
// callers append to Buffer() and call LineDone() after each line.
#pragma once

#include <cstdio>
#include <string>

namespace cli {

class LineWriter {
public:
    explicit LineWriter(std::FILE* stream);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    std::string& Buffer() { return FBuffer; }
    void LineDone() {
        FBuffer.push_back('\n');
        if (FBuffer.size() >= kFlushSize) Flush();
    }
    // Writes out what is buffered; throws std::runtime_error when the stream
    // refuses it (a full disk, a closed pipe).
    void Flush();

private:
    static constexpr std::size_t kFlushSize = 1 << 16;
    std::FILE* FStream;
    std::string FBuffer;
};

}  // namespace cli
